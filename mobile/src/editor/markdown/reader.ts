import type { Token } from 'markdown-it';
import { safeProseHref } from '@/editor/prose/rules';
import { proseSchema } from '@/editor/prose/schema';
import type { ProseSnapshot, StoredProseNode } from '@/editor/prose/snapshot';
import { findAnnotationDefinitions } from './annotations';
import type { BlockDecoration } from './blockComments';
import { commentPass, holdsHtml } from './commentPass';
import { taskOf } from './dialect';
import { type BlockMeta, type ReaderEnv, type TableMetadata, cellBlocks, commentParagraph, inlineTokens, readBlocks, readerParser } from './readerParser';
import type { TableAlignment, TableMerge } from './tables';
import { type ManuscriptTemplate, templateImport } from '@/editor/prose/templates';
import { StoredCheck } from './storedCheck';

type StoredMark = NonNullable<StoredProseNode['marks']>[number];

interface Frame {
  node: StoredProseNode;
  content: StoredProseNode[];
  table?: TableMetadata;
  emptyText?: boolean;
}

/** Inline content waiting to be read: its text, the textblock it fills, and the item whose task it may mark. */
interface InlineJob {
  text: string;
  inCell: boolean;
  frame: Frame;
  item: StoredProseNode | undefined;
}

// Mark names of the parser's inline tokens (their type without "_open" or "_close").
const markTypes: Record<string, string> = {
  em: 'em',
  strong: 'strong',
  s: 'strike',
  code_leaf: 'code',
  link: 'link',
  highlight: 'highlight',
  text_color: 'textColor',
};
const closingMarks = new Map(Object.entries(markTypes).map(([token, mark]) => [`${token}_close`, mark]));
const markRank = new Map(Object.keys(proseSchema.marks).map((name, index) => [name, index]));

const parser = readerParser();

// Shared by every token without a decoration or meta (most of them): read-only.
const noAttrs: Readonly<Record<string, unknown>> = Object.freeze({});
const noMeta: Readonly<BlockMeta> = Object.freeze({});

/**
 * The attributes of a node in stored form: every attribute of its type in the schema's order, the given value
 * (from `given`, else from `decoration`) or the default. This is the form the checked document would give back,
 * so it is returned as it is.
 */
function attrsOf(
  type: string,
  given: Readonly<Record<string, unknown>>,
  decoration: Readonly<Record<string, unknown>> = noAttrs,
): Record<string, unknown> {
  const { names, defaults } = attributeDefaults(type);
  const attrs: Record<string, unknown> = {};
  for (let i = 0; i < names.length; i++) {
    const name = names[i];
    attrs[name] = name in given ? given[name] : name in decoration ? decoration[name] : defaults[i];
  }
  return attrs;
}

const defaultsOf = new Map<string, { names: string[]; defaults: unknown[] }>();

/** The attributes of a node type in the schema's order, with their defaults. */
function attributeDefaults(type: string): { names: string[]; defaults: unknown[] } {
  let entry = defaultsOf.get(type);
  if (!entry) {
    const specs = proseSchema.nodes[type].spec.attrs ?? {};
    const names = Object.keys(specs);
    entry = { names, defaults: names.map((name) => specs[name].default) };
    defaultsOf.set(type, entry);
  }
  return entry;
}


function decorationAttrs(decoration: BlockDecoration | undefined): Readonly<Record<string, unknown>> {
  if (!decoration) return noAttrs;
  return { color: decoration.color, bookmarked: decoration.bookmarked, alignment: decoration.alignment ?? 'left' };
}

function metaOf(token: Token): BlockMeta {
  return (token.meta as BlockMeta | null) ?? noMeta;
}

type MarkSet = { marks: StoredMark[]; key: string };

/**
 * The marks open at a point of inline content: nested marks of one type count once (the innermost). Equal sets
 * are one shared object (through `known`) for the whole document, so the document check sees each set once.
 */
class OpenMarks {
  private static readonly none: MarkSet = { marks: [], key: '' };
  private readonly stack: { mark: StoredMark; key: string }[] = [];
  private state: MarkSet | undefined = OpenMarks.none;

  // One entry per mark type without attributes, shared by every push of it.
  private readonly plain = new Map<string, { mark: StoredMark; key: string }>();

  constructor(private readonly known: Map<string, MarkSet>) {}

  /** Starts the marks of another inline content: none open. */
  clear(): void {
    this.stack.length = 0;
    this.state = OpenMarks.none;
  }

  push(mark: StoredMark): void {
    this.stack.push({ mark, key: mark.attrs ? `${mark.type}${JSON.stringify(mark.attrs)}` : mark.type });
    this.state = undefined;
  }

  /** Opens a mark without attributes. */
  pushType(type: string): void {
    let entry = this.plain.get(type);
    if (!entry) {
      entry = { mark: { type }, key: type };
      this.plain.set(type, entry);
    }
    this.stack.push(entry);
    this.state = undefined;
  }

  pop(type: string): void {
    for (let i = this.stack.length - 1; i >= 0; i--) {
      if (this.stack[i].mark.type !== type) continue;
      this.stack.splice(i, 1);
      this.state = undefined;
      return;
    }
  }

  /** The marks in schema order, and a key that is equal for equal sets; the same object until the set changes. */
  current(): MarkSet {
    if (this.state === undefined) {
      if (this.stack.length === 0) this.state = OpenMarks.none;
      else {
        let open = this.stack;
        if (open.length > 1) {
          open = open.filter((entry, index) => !open.some((later, at) => at > index && later.mark.type === entry.mark.type));
          open.sort((a, b) => (markRank.get(a.mark.type) ?? 0) - (markRank.get(b.mark.type) ?? 0));
        }
        const key = open.length === 1 ? open[0].key : open.map((entry) => entry.key).join('|');
        let state = this.known.get(key);
        if (!state) {
          state = { marks: open.map((entry) => entry.mark), key };
          this.known.set(key, state);
        }
        this.state = state;
      }
    }
    return this.state;
  }
}

/** Reads the tokens of a body that has passed the comment pass and the HTML test into a stored document. */
class TokenReader {
  private counter = 0;
  private readonly stack: Frame[] = [];
  private readonly labels: Map<string, number>;
  // The inline content being read: its nodes, open marks, and the text run being gathered.
  private readonly marks = new OpenMarks(new Map<string, MarkSet>());
  private content: StoredProseNode[] = [];
  private strip = false;
  private run: StoredProseNode | undefined;
  private runKey = '';
  private readonly parts: string[] = [];
  private readonly jobs: InlineJob[] = [];

  constructor(
    definitionIds: readonly string[],
    private readonly env: ReaderEnv,
  ) {
    this.labels = new Map(definitionIds.map((id, index) => [id, index + 1]));
    this.stack.push({ node: { type: 'doc' }, content: [] });
  }

  private nextId(): string {
    return `import-${this.counter++}`;
  }

  private open(type: string, given: Record<string, unknown>, decoration?: Readonly<Record<string, unknown>>): Frame {
    const frame: Frame = { node: { type, attrs: attrsOf(type, given, decoration) }, content: [] };
    this.stack.push(frame);
    return frame;
  }

  private close(): void {
    const frame = this.stack.pop() as Frame;
    const node = frame.node;
    // The schema wants an item to start with a paragraph and a quote to hold a block.
    if (node.type === 'list_item' && frame.content[0]?.type !== 'paragraph') frame.content.unshift(this.paragraph());
    if (node.type === 'blockquote' && frame.content.length === 0) frame.content.push(this.paragraph());
    // A textblock's content is read later (`inline`), which sets it there.
    if (frame.content.length > 0) node.content = frame.content;
    this.add(node);
  }

  private add(node: StoredProseNode): void {
    this.stack[this.stack.length - 1].content.push(node);
  }

  private paragraph(): StoredProseNode {
    return { type: 'paragraph', attrs: attrsOf('paragraph', { id: this.nextId() }) };
  }

  private static tight(tokens: Token[], index: number): boolean {
    const level = tokens[index].level + 2;
    for (let i = index + 1; i < tokens.length && tokens[i].level > tokens[index].level; i++) {
      if (tokens[i].type === 'paragraph_open' && tokens[i].level === level) return tokens[i].hidden;
    }
    return true;
  }

  /**
   * Reads a body (after the comment pass): its blocks as the parser completes them, then every textblock's
   * inline content, once all reference definitions are known.
   */
  read(text: string): StoredProseNode[] {
    readBlocks(parser, text, this.env, (tokens) => this.blocks(tokens));
    for (const job of this.jobs) this.inline(job);
    const root = this.stack[0];
    if (root.content.length === 0) root.content.push(this.paragraph());
    return root.content;
  }

  private blocks(tokens: Token[]): void {
    for (let index = 0; index < tokens.length; index++) this.block(tokens, tokens[index], index);
  }

  private block(tokens: Token[], token: Token, index: number): void {
    const decoration = decorationAttrs(metaOf(token).decoration);
    switch (token.type) {
      case 'paragraph_open': {
        // A paragraph written as a lone block comment is an empty paragraph with that comment's decoration.
        const empty = commentParagraph(tokens[index + 1]);
        const frame = this.open('paragraph', { id: this.nextId() }, empty ? decorationAttrs(empty) : decoration);
        frame.emptyText = empty !== undefined;
        return;
      }
      case 'heading_open':
        this.open('heading', { id: this.nextId(), level: Number(token.tag.slice(1)) }, decoration);
        return;
      case 'blockquote_open':
        this.open('blockquote', { id: this.nextId() }, decoration);
        return;
      case 'bullet_list_open':
        this.open('bullet_list', { tight: TokenReader.tight(tokens, index) }, decoration);
        return;
      case 'ordered_list_open':
        this.open('ordered_list', { order: Number(token.attrGet('start') ?? 1), tight: TokenReader.tight(tokens, index) }, decoration);
        return;
      case 'list_item_open':
        this.open('list_item', { id: this.nextId(), checked: null }, decoration);
        return;
      case 'fence':
      case 'code_block': {
        const text = token.content.replace(/\n$/, '');
        const params = token.type === 'fence' ? token.info.trim() : '';
        this.add({
          type: 'code_block',
          attrs: attrsOf('code_block', { id: this.nextId(), params }, decoration),
          ...(text === '' ? {} : { content: [{ type: 'text', text }] }),
        });
        return;
      }
      case 'hr':
        this.add({ type: 'horizontal_rule', attrs: attrsOf('horizontal_rule', decoration) });
        return;
      case 'table_open':
        this.stack.push({ node: { type: 'table' }, content: [], table: metaOf(token).table });
        return;
      case 'tr_open':
        this.stack.push({ node: { type: 'table_row' }, content: [] });
        return;
      case 'th_open':
      case 'td_open': {
        const align = /text-align:(\w+)/.exec(String(token.attrGet('style') ?? ''))?.[1] ?? 'left';
        this.open(token.type === 'th_open' ? 'table_header' : 'table_cell', { alignment: align });
        return;
      }
      case 'inline': {
        const cell = cellBlocks(token);
        if (cell) {
          this.blocks(cell);
          return;
        }
        const frame = this.stack[this.stack.length - 1];
        if (frame.emptyText) return;
        const firstOfItem = tokens[index - 2]?.type === 'list_item_open' && tokens[index - 1].type === 'paragraph_open';
        this.jobs.push({
          text: token.content,
          inCell: (token.meta as { inCell?: boolean } | null)?.inCell === true,
          frame,
          item: firstOfItem ? this.stack[this.stack.length - 2].node : undefined,
        });
        return;
      }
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
    if (frame.table) frame.content = applyTableMetadata(frame.content, frame.table.merges, frame.table.alignments);
    this.close();
  }

  /** Reads a textblock's inline content; the first paragraph of a list item may make the item a task. */
  private inline(job: InlineJob): void {
    const children = inlineTokens(parser, job.text, job.inCell, this.env);
    const task = job.item ? taskOf(children) : undefined;
    if (task && job.item?.attrs) job.item.attrs.checked = task === 'checked';
    this.strip = task !== undefined;
    const frame = job.frame;
    this.content = frame.content;
    const marks = this.marks;
    marks.clear();
    for (const token of children) {
      const type = token.type;
      if (type.endsWith('_close')) {
        marks.pop(closingMarks.get(type) ?? type);
        continue;
      }
      switch (type) {
        case 'text':
        case 'text_special':
          this.pushText(token.content);
          break;
        case 'code_inline':
          marks.pushType('code');
          this.pushText(token.content);
          marks.pop('code');
          break;
        case 'softbreak':
        case 'hardbreak':
          this.strip = false;
          this.addInline({ type: 'hard_break' });
          break;
        case 'em_open':
        case 'strong_open':
        case 's_open':
        case 'code_leaf_open':
          marks.pushType(markTypes[type.slice(0, -5)]);
          break;
        case 'link_open': {
          const href = token.attrGet('href') ?? '';
          if (!safeProseHref(href)) throw new Error('INVALID_LINK');
          marks.push({ type: 'link', attrs: { href, title: token.attrGet('title') || null } });
          break;
        }
        case 'highlight_open':
        case 'text_color_open':
          marks.push({ type: markTypes[type.slice(0, -5)], attrs: { color: (token.meta as { color: string }).color } });
          break;
        case 'image': {
          const alt = altText(token.children ?? []);
          const title = token.attrGet('title') || null;
          this.leaf({ type: 'image', attrs: attrsOf('image', { src: token.attrGet('src') ?? '', alt: alt === '' ? null : alt, title }) });
          break;
        }
        case 'annotation_ref': {
          const id = (token.meta as { id: string }).id;
          this.leaf({ type: 'annotation', attrs: { id, label: this.labels.get(id) ?? '*' } });
          break;
        }
        case 'character_ref':
          this.leaf({ type: 'character', attrs: { alias: (token.meta as { alias: string }).alias } });
          break;
        default:
          throw new Error(`UNSUPPORTED_TOKEN:${type}`);
      }
    }
    this.endRun();
    if (frame.content.length > 0) frame.node.content = frame.content;
  }

  // The pieces of a run of text with equal marks are joined once, when the run ends: joining them one by one
  // would leave a chain of partial strings behind every text node of a long body.
  private endRun(): void {
    if (this.run && this.parts.length > 1) this.run.text = this.parts.join('');
    this.run = undefined;
    this.parts.length = 0;
  }

  private addInline(node: StoredProseNode): void {
    this.endRun();
    this.content.push(node);
  }

  private pushPart(part: string): void {
    const { marks: set, key } = this.marks.current();
    if (this.run && key === this.runKey) {
      this.parts.push(part);
      return;
    }
    this.endRun();
    this.run = set.length > 0 ? { type: 'text', marks: set, text: part } : { type: 'text', text: part };
    this.content.push(this.run);
    this.parts.push(part);
    this.runKey = key;
  }

  private pushText(text: string): void {
    if (this.strip) {
      text = text.replace(/^[☑☐] ?/, '');
      this.strip = false;
    }
    if (!text.includes('\n')) {
      if (text !== '') this.pushPart(text);
      return;
    }
    text.split('\n').forEach((part, index) => {
      if (index > 0) this.addInline({ type: 'hard_break' });
      if (part !== '') this.pushPart(part);
    });
  }

  private leaf(node: StoredProseNode): void {
    this.strip = false;
    const { marks: set } = this.marks.current();
    this.addInline(set.length > 0 ? { ...node, marks: set } : node);
  }

  /** Gives every block that can carry an id and has none the next id, in document order. */
  fillIds(nodes: readonly StoredProseNode[]): void {
    for (const node of nodes) {
      if (node.attrs && 'id' in node.attrs && !node.attrs.id && node.type !== 'attachment' && node.type !== 'annotation') {
        node.attrs.id = this.nextId();
      }
      if (node.content) this.fillIds(node.content);
    }
  }
}

/** The whole text of an image description: every text piece, code as written, breaks as line feeds. */
function altText(children: readonly Token[]): string {
  let text = '';
  for (const child of children) {
    if (child.type === 'text' || child.type === 'text_special' || child.type === 'code_inline') text += child.content;
    else if (child.type === 'softbreak' || child.type === 'hardbreak') text += '\n';
    else if (child.type === 'image') text += altText(child.children ?? []);
    else if (child.type === 'annotation_ref') text += `[^${(child.meta as { id: string }).id}]`;
    else if (child.type === 'character_ref') text += `(:${(child.meta as { alias: string }).alias})`;
  }
  return text;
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
    return cells.length > 0 ? { ...row, content: cells } : { type: row.type };
  });
}

/** A snapshot of a stored document, which must pass the whole-document check; the stored form is kept as built. */
function snapshotOf(doc: StoredProseNode): ProseSnapshot {
  new StoredCheck().document(doc);
  return { schemaVersion: 1, revision: 0, doc };
}

function readMarkdown(text: string, template: ManuscriptTemplate | null): ProseSnapshot {
  const normalized = text.replace(/\r\n?/g, '\n');
  // The definitions are cut out in the comment pass, so the body is copied once.
  const { definitions, spans } = findAnnotationDefinitions(normalized);
  const pass = commentPass(normalized, spans);
  if (holdsHtml(pass.text)) throw new Error('PRESERVE_UNSUPPORTED_HTML');
  const env: ReaderEnv = { decorations: pass.decorations, tables: pass.tables };
  const reader = new TokenReader([...definitions.keys()], env);
  const content = reader.read(pass.text);
  reader.fillIds(content);
  return snapshotOf({ type: 'doc', attrs: { template, annotations: Object.fromEntries(definitions) }, content });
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
        { type: 'paragraph', attrs: attrsOf('paragraph', { id: 'import-tail' }) },
      ],
    });
  }
}
