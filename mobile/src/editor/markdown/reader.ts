import type { Token } from 'markdown-it';
import { Node as ProseNode } from 'prosemirror-model';
import { safeProseHref } from '@/editor/prose/rules';
import { proseSchema } from '@/editor/prose/schema';
import type { ProseSnapshot, StoredProseNode } from '@/editor/prose/snapshot';
import { splitAnnotations } from './annotations';
import type { BlockDecoration } from './blockComments';
import { commentPass, holdsHtml } from './commentPass';
import { readerParser } from './readerParser';
import type { TableAlignment, TableMerge } from './tables';
import { type ManuscriptTemplate, templateImport } from '@/editor/prose/templates';

type StoredMark = NonNullable<StoredProseNode['marks']>[number];

interface Frame {
  node: StoredProseNode;
  content: StoredProseNode[];
  stripTask?: boolean;
  tableLine?: number;
}

const decorated = new Set([
  'paragraph_open',
  'heading_open',
  'blockquote_open',
  'bullet_list_open',
  'ordered_list_open',
  'list_item_open',
  'fence',
  'code_block',
  'hr',
]);
const listOpen = new Set(['bullet_list_open', 'ordered_list_open']);
const markTypes: Record<string, string> = { em: 'em', strong: 'strong', s: 'strike' };

const parser = readerParser();

/** Reads a body that has passed the comment pass and the HTML test into a stored document. */
class TokenReader {
  private counter = 0;
  private readonly stack: Frame[] = [];
  private readonly perLine = new Map<number, number>();
  private readonly labels: Map<string, number>;

  constructor(
    private readonly decorations: Map<number, BlockDecoration[]>,
    private readonly tables: Map<number, { merges: TableMerge[]; alignments: TableAlignment[] }>,
    definitionIds: readonly string[],
  ) {
    this.labels = new Map(definitionIds.map((id, index) => [id, index + 1]));
    this.stack.push({ node: { type: 'doc' }, content: [] });
  }

  private nextId(): string {
    return `import-${this.counter++}`;
  }

  private decorationFor(token: Token): Record<string, unknown> {
    const line = token.map?.[0];
    const run = line === undefined ? undefined : this.decorations.get(line);
    if (!run || line === undefined) return {};
    const index = this.perLine.get(line) ?? 0;
    this.perLine.set(line, index + 1);
    if (run.length === 1 && listOpen.has(token.type)) return {};
    const decoration = run[Math.min(index, run.length - 1)];
    return { color: decoration.color, bookmarked: decoration.bookmarked, alignment: decoration.alignment ?? 'left' };
  }

  private open(type: string, attrs: Record<string, unknown>): Frame {
    const frame: Frame = { node: { type, attrs }, content: [] };
    this.stack.push(frame);
    return frame;
  }

  private close(): StoredProseNode {
    const frame = this.stack.pop() as Frame;
    const node = frame.node;
    // The schema wants an item to start with a paragraph and a quote to hold a block.
    if (node.type === 'list_item' && frame.content[0]?.type !== 'paragraph') frame.content.unshift(this.paragraph());
    if (node.type === 'blockquote' && frame.content.length === 0) frame.content.push(this.paragraph());
    if (frame.content.length > 0) node.content = frame.content;
    this.add(node);
    return node;
  }

  private add(node: StoredProseNode): void {
    this.stack[this.stack.length - 1].content.push(node);
  }

  private paragraph(): StoredProseNode {
    return { type: 'paragraph', attrs: { id: this.nextId() } };
  }

  private static tight(tokens: Token[], index: number): boolean {
    const level = tokens[index].level + 2;
    for (let i = index + 1; i < tokens.length && tokens[i].level > tokens[index].level; i++) {
      if (tokens[i].type === 'paragraph_open' && tokens[i].level === level) return tokens[i].hidden;
    }
    return true;
  }

  read(tokens: Token[]): StoredProseNode {
    tokens.forEach((token, index) => this.block(tokens, token, index));
    const root = this.stack[0];
    if (root.content.length === 0) root.content.push(this.paragraph());
    return { type: 'doc', content: root.content };
  }

  private block(tokens: Token[], token: Token, index: number): void {
    const decoration = decorated.has(token.type) ? this.decorationFor(token) : {};
    switch (token.type) {
      case 'paragraph_open':
        this.open('paragraph', { id: this.nextId(), ...decoration });
        return;
      case 'heading_open':
        this.open('heading', { id: this.nextId(), ...decoration, level: Number(token.tag.slice(1)) });
        return;
      case 'blockquote_open':
        this.open('blockquote', { id: this.nextId(), ...decoration });
        return;
      case 'bullet_list_open':
        this.open('bullet_list', { ...decoration, tight: TokenReader.tight(tokens, index) });
        return;
      case 'ordered_list_open':
        this.open('ordered_list', {
          ...decoration,
          order: Number(token.attrGet('start') ?? 1),
          tight: TokenReader.tight(tokens, index),
        });
        return;
      case 'list_item_open': {
        const task = (token.meta as { task?: string } | null)?.task;
        const frame = this.open('list_item', {
          id: this.nextId(),
          ...decoration,
          checked: task === undefined ? null : task === 'checked',
        });
        frame.stripTask = task !== undefined;
        return;
      }
      case 'fence':
      case 'code_block': {
        const text = token.content.replace(/\n$/, '');
        const params = token.type === 'fence' ? token.info.trim() : '';
        this.add({
          type: 'code_block',
          attrs: { id: this.nextId(), ...decoration, params },
          ...(text === '' ? {} : { content: [{ type: 'text', text }] }),
        });
        return;
      }
      case 'hr':
        this.add({ type: 'horizontal_rule', attrs: { ...decoration } });
        return;
      case 'table_open':
        this.open('table', {}).tableLine = token.map?.[0];
        return;
      case 'tr_open':
        this.open('table_row', {});
        return;
      case 'th_open':
      case 'td_open': {
        const align = /text-align:(\w+)/.exec(String(token.attrGet('style') ?? ''))?.[1] ?? 'left';
        this.open(token.type === 'th_open' ? 'table_header' : 'table_cell', { alignment: align });
        return;
      }
      case 'inline':
        this.inline(token.children ?? []);
        return;
      case 'table_close':
        this.closeTable();
        return;
      case 'thead_open':
      case 'thead_close':
      case 'tbody_open':
      case 'tbody_close':
        return;
      default:
        if (token.nesting === -1) this.close();
        else if (token.nesting === 1) throw new Error(`UNSUPPORTED_TOKEN:${token.type}`);
    }
  }

  private closeTable(): void {
    const frame = this.stack[this.stack.length - 1];
    const meta = frame.tableLine === undefined ? undefined : this.tables.get(frame.tableLine);
    if (meta) frame.content = applyTableMetadata(frame.content, meta.merges, meta.alignments);
    this.close();
  }

  private inline(children: Token[]): void {
    const frame = this.stack[this.stack.length - 1];
    const parent = this.stack[this.stack.length - 2];
    let strip = parent?.stripTask === true && parent.content.length === 0;
    let marks: StoredMark[] = [];
    const content = frame.content;
    const pushText = (text: string) => {
      if (strip) {
        text = text.replace(/^[☑☐] ?/, '');
        strip = false;
      }
      text.split('\n').forEach((part, index) => {
        if (index > 0) content.push({ type: 'hard_break' });
        if (part === '') return;
        const last = content[content.length - 1];
        if (last?.type === 'text' && sameMarks(last.marks ?? [], ordered(marks))) last.text += part;
        else content.push({ type: 'text', text: part, ...(marks.length > 0 ? { marks: ordered(marks) } : {}) });
      });
    };
    const leaf = (node: StoredProseNode) => {
      strip = false;
      content.push(marks.length > 0 ? { ...node, marks: ordered(marks) } : node);
    };
    const removeMark = (type: string) => {
      const at = marks.map((mark) => mark.type).lastIndexOf(type);
      if (at >= 0) marks = [...marks.slice(0, at), ...marks.slice(at + 1)];
    };
    for (const token of children) {
      const [base, side] = splitType(token.type);
      if (side === 'close') {
        removeMark(base === 'highlight' ? 'highlight' : base === 'text_color' ? 'textColor' : (markTypes[base] ?? base));
        continue;
      }
      switch (token.type) {
        case 'text':
          pushText(token.content);
          break;
        case 'code_inline':
          marks.push({ type: 'code' });
          pushText(token.content);
          marks.pop();
          break;
        case 'softbreak':
        case 'hardbreak':
          strip = false;
          content.push({ type: 'hard_break' });
          break;
        case 'em_open':
        case 'strong_open':
        case 's_open':
          marks.push({ type: markTypes[base] });
          break;
        case 'link_open': {
          const href = token.attrGet('href') ?? '';
          if (!safeProseHref(href)) throw new Error('INVALID_LINK');
          marks.push({ type: 'link', attrs: { href, title: token.attrGet('title') || null } });
          break;
        }
        case 'highlight_open':
          marks.push({ type: 'highlight', attrs: { color: (token.meta as { color: string }).color } });
          break;
        case 'text_color_open':
          marks.push({ type: 'textColor', attrs: { color: (token.meta as { color: string }).color } });
          break;
        case 'image': {
          const alt = token.children?.[0]?.content ?? '';
          leaf({
            type: 'image',
            attrs: { src: token.attrGet('src') ?? '', alt: alt === '' ? null : alt, title: token.attrGet('title') || null },
          });
          break;
        }
        case 'annotation_ref': {
          const id = (token.meta as { id: string }).id;
          leaf({ type: 'annotation', attrs: { id, label: this.labels.get(id) ?? '*' } });
          break;
        }
        case 'character_ref':
          leaf({ type: 'character', attrs: { alias: (token.meta as { alias: string }).alias } });
          break;
        default:
          throw new Error(`UNSUPPORTED_TOKEN:${token.type}`);
      }
    }
  }

  /** Gives every block that can carry an id and has none the next id, in document order. */
  fillIds(node: StoredProseNode): void {
    const spec = proseSchema.nodes[node.type]?.spec;
    if (spec?.attrs?.id !== undefined && node.type !== 'attachment' && !node.attrs?.id) {
      node.attrs = { ...node.attrs, id: this.nextId() };
    }
    node.content?.forEach((child) => this.fillIds(child));
  }
}

const markRank = Object.keys(proseSchema.marks);

function ordered(marks: readonly StoredMark[]): StoredMark[] {
  return [...marks].sort((a, b) => markRank.indexOf(a.type) - markRank.indexOf(b.type));
}

function sameMarks(a: readonly StoredMark[], b: readonly StoredMark[]): boolean {
  return a.length === b.length && a.every((mark, index) => mark === b[index] || JSON.stringify(mark) === JSON.stringify(b[index]));
}

function splitType(type: string): [string, 'open' | 'close' | ''] {
  if (type.endsWith('_open')) return [type.slice(0, -5), 'open'];
  if (type.endsWith('_close')) return [type.slice(0, -6), 'close'];
  return [type, ''];
}

/** Rebuilds table rows from merges and alignment entries: covered cells go, anchors get their spans. */
function applyTableMetadata(
  rows: StoredProseNode[],
  merges: readonly TableMerge[],
  alignments: readonly TableAlignment[],
): StoredProseNode[] {
  return rows.map((row, rowIndex) => {
    const cells: StoredProseNode[] = [];
    (row.content ?? []).forEach((cell, column) => {
      const merge = merges.find(
        (entry) =>
          rowIndex >= entry.row &&
          rowIndex < entry.row + entry.rowSpan &&
          column >= entry.column &&
          column < entry.column + entry.columnSpan,
      );
      if (merge && (merge.row !== rowIndex || merge.column !== column)) return;
      const entry = alignments.find((item) => item.row === rowIndex && item.column === column);
      const attrs = { ...cell.attrs };
      if (merge) Object.assign(attrs, { colspan: merge.columnSpan, rowspan: merge.rowSpan });
      attrs.alignment = entry?.alignment ?? merge?.alignment ?? attrs.alignment;
      cells.push({ ...cell, attrs });
    });
    return { ...row, content: cells };
  });
}

function snapshotOf(doc: StoredProseNode): ProseSnapshot {
  const node = ProseNode.fromJSON(proseSchema, doc);
  node.check();
  // The node is thrown away, so its stored form need not be a separate copy.
  return { schemaVersion: 1, revision: 0, doc: node.toJSON() as StoredProseNode };
}

function readMarkdown(text: string, template: ManuscriptTemplate | null): ProseSnapshot {
  const { body, definitions } = splitAnnotations(text.replace(/\r\n?/g, '\n'));
  const pass = commentPass(body);
  if (holdsHtml(pass.text)) throw new Error('PRESERVE_UNSUPPORTED_HTML');
  const reader = new TokenReader(pass.decorations, pass.tables, [...definitions.keys()]);
  const doc = reader.read(parser.parse(pass.text, {}));
  reader.fillIds(doc);
  doc.attrs = { template, annotations: Object.fromEntries(definitions) };
  return snapshotOf(doc);
}

/**
 * Reads a body in the dialect into a prose snapshot (schema version 1, revision 0). It never fails: a body
 * that cannot be taken apart becomes one preserved-source block followed by an empty paragraph.
 */
export function importManuscript(body: string): ProseSnapshot {
  const { body: text, template } = templateImport(body);
  try {
    return readMarkdown(text, template);
  } catch {
    return snapshotOf({
      type: 'doc',
      attrs: { template, annotations: {} },
      content: [
        { type: 'preserved_source', attrs: { source: text } },
        { type: 'paragraph', attrs: { id: 'import-tail' } },
      ],
    });
  }
}
