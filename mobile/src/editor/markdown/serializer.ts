import type { Node as ProseNode } from 'prosemirror-model';
import { blockComment, isDefaultDecoration } from './blockComments';
import { writeInline } from './inlineWriter';
import { serializeMarkdownTable, type TableAlignment, type TableMerge } from './tables';

/** One written line; a comment line stands at the start of the line, outside every container prefix. */
interface Line {
  text: string;
  comment?: boolean;
}

const listTypes = new Set(['bullet_list', 'ordered_list']);
// Blocks that may follow a paragraph inside a tight list item without a blank line.
const interrupting = new Set(['bullet_list', 'code_block', 'heading', 'blockquote']);

function decorationOf(node: ProseNode): { color?: unknown; bookmarked?: unknown; alignment?: unknown } {
  return { color: node.attrs.color, bookmarked: node.attrs.bookmarked, alignment: node.attrs.alignment };
}

/** The blocks that open on the first line of `node`: itself and, through containers, their first children. */
function openingChain(node: ProseNode): ProseNode[] {
  const chain = [node];
  let current = node;
  while (['blockquote', 'bullet_list', 'ordered_list', 'list_item'].includes(current.type.name) && current.firstChild) {
    if (current.firstChild.type.name === 'table') break;
    current = current.firstChild;
    chain.push(current);
  }
  return chain;
}

/**
 * Decoration comments before a block and the blocks opening on its line. One comment serves them all
 * when the lists among them carry none and the others share it; otherwise one comment per block, outermost
 * first, which the reader hands out in the same order.
 */
function chainComments(node: ProseNode): Line[] {
  const chain = openingChain(node).filter((block) => block.type.spec.attrs?.color !== undefined);
  if (chain.length === 0) return [];
  const plain = chain.filter((block) => !listTypes.has(block.type.name));
  const first = plain[0] ? blockComment(decorationOf(plain[0])) : undefined;
  const shared =
    chain.every((block) => !listTypes.has(block.type.name) || isDefaultDecoration(decorationOf(block))) &&
    plain.every((block) => blockComment(decorationOf(block)) === first);
  if (shared) {
    return plain[0] && !isDefaultDecoration(decorationOf(plain[0])) ? [{ text: first as string, comment: true }] : [];
  }
  return chain.map((block) => ({ text: blockComment(decorationOf(block)), comment: true }));
}

function textLines(text: string): Line[] {
  return text.split('\n').map((line) => ({ text: line }));
}

function codeLines(node: ProseNode): Line[] {
  const text = node.textContent;
  const params = String(node.attrs.params ?? '');
  const char = params.includes('`') ? '~' : '`';
  const runs = text.match(char === '`' ? /`{3,}/g : /~{3,}/g) ?? [];
  const fence = char.repeat(Math.max(3, ...runs.map((run) => run.length + 1)));
  return [{ text: fence + params }, ...textLines(text), { text: fence }];
}

/** A table as grid text with its comment line (see the table helpers). */
function tableLines(node: ProseNode): Line[] {
  const rows: string[][] = [];
  const merges: TableMerge[] = [];
  const alignments: TableAlignment[] = [];
  const covered = new Set<string>();
  node.forEach((row, _offset, rowIndex) => {
    const cells: string[] = (rows[rowIndex] ??= []);
    let column = 0;
    row.forEach((cell) => {
      while (covered.has(`${rowIndex},${column}`)) {
        cells[column] ??= '';
        column += 1;
      }
      const rowSpan = Number(cell.attrs.rowspan) || 1;
      const columnSpan = Number(cell.attrs.colspan) || 1;
      cells[column] = writeBody(cell);
      const alignment = cell.attrs.alignment ?? 'left';
      if (rowSpan > 1 || columnSpan > 1) {
        merges.push({ row: rowIndex, column, rowSpan, columnSpan, alignment });
        for (let r = rowIndex; r < rowIndex + rowSpan; r++) {
          for (let c = column; c < column + columnSpan; c++) {
            if (r === rowIndex && c === column) continue;
            covered.add(`${r},${c}`);
            if (r === rowIndex) cells[c] = '';
            else (rows[r] ??= [])[c] = '';
          }
        }
      } else if (alignment !== 'left') {
        alignments.push({ row: rowIndex, column, alignment });
      }
      column += columnSpan;
    });
  });
  const grid = rows.map((cells) => Array.from(cells, (cell) => cell ?? ''));
  const text = serializeMarkdownTable(grid, merges, alignments);
  if (text === '') return [];
  return text.split('\n').map((line) => ({ text: line, comment: line.startsWith('<!--') }));
}

function prefixed(lines: Line[], first: string, rest: string, blank: string): Line[] {
  let placed = false;
  return lines.map((line) => {
    if (line.comment) return line;
    const prefix = placed ? (line.text === '' ? blank : rest) : first;
    placed = true;
    return { text: line.text === '' && prefix === blank ? blank : prefix + line.text };
  });
}

function quoteLines(lines: Line[]): Line[] {
  return lines.map((line) => (line.comment ? line : { text: line.text === '' ? '>' : `> ${line.text}` }));
}

function itemLines(item: ProseNode, marker: string, indent: string, tight: boolean): Line[] {
  const task = item.attrs.checked === true ? '[x] ' : item.attrs.checked === false ? '[ ] ' : '';
  const lines = containerLines(item, tight);
  const firstText = lines.findIndex((line) => !line.comment);
  if (firstText >= 0) lines[firstText] = { text: task + lines[firstText].text };
  return prefixed(lines, marker, indent, '');
}

function listLines(list: ProseNode, alternate: boolean): Line[] {
  const tight = list.attrs.tight === true;
  const lines: Line[] = [];
  const ordered = list.type.name === 'ordered_list';
  const start = Number(list.attrs.order ?? 1);
  const width = String(start + list.childCount - 1).length;
  list.forEach((item, _offset, index) => {
    if (index > 0 && !tight) lines.push({ text: '' });
    if (index > 0) lines.push(...chainComments(item));
    const marker = ordered
      ? `${String(start + index).padStart(width)}${alternate ? ')' : '.'} `
      : `${alternate ? '-' : '*'} `;
    lines.push(...itemLines(item, marker, ' '.repeat(marker.length), tight));
  });
  return lines;
}

/** Whether `child` directly follows a list of its own type, and which marker it then takes. */
function listRun(previous: ProseNode | undefined, child: ProseNode, alternate: boolean): { sameList: boolean; alternate: boolean } {
  const sameList = previous !== undefined && listTypes.has(child.type.name) && previous.type.name === child.type.name;
  return { sameList, alternate: sameList ? !alternate : false };
}

/** The lines of a container's children: blank lines between, and a list after a list of its type alternates. */
function containerLines(container: ProseNode, tightItem = false): Line[] {
  const lines: Line[] = [];
  let previous: ProseNode | undefined;
  let alternate = false;
  container.forEach((child, _offset, index) => {
    const run = listRun(previous, child, alternate);
    const sameList = run.sameList;
    alternate = run.alternate;
    if (index > 0) {
      const direct =
        tightItem &&
        previous?.type.name === 'paragraph' &&
        (interrupting.has(child.type.name) || (child.type.name === 'ordered_list' && child.attrs.order === 1));
      if (!direct) lines.push({ text: '' });
      if (sameList) lines.push({ text: '' }, { text: '' });
      lines.push(...chainComments(child));
    }
    lines.push(...blockLines(child, alternate));
    previous = child;
  });
  return lines;
}

function blockLines(node: ProseNode, alternate = false): Line[] {
  switch (node.type.name) {
    case 'paragraph':
      return textLines(writeInline(node, 'paragraph'));
    case 'heading': {
      const level = Math.min(6, Math.max(1, Math.trunc(Number(node.attrs.level)) || 1));
      return [{ text: `${'#'.repeat(level)} ${writeInline(node, 'heading')}`.trimEnd() }];
    }
    case 'blockquote':
      return quoteLines(containerLines(node));
    case 'code_block':
      return codeLines(node);
    case 'horizontal_rule':
      return [{ text: '---' }];
    case 'bullet_list':
    case 'ordered_list':
      return listLines(node, alternate);
    case 'table':
      return tableLines(node);
    case 'preserved_source':
      return textLines(String(node.attrs.source));
    case 'attachment':
      throw new Error(`ATTACHMENT_NOT_READY:${node.attrs.id}`);
    default:
      return textLines(writeBody(node));
  }
}

function joinLines(lines: Line[]): string {
  return lines.map((line) => line.text).join('\n');
}

/** A container's children as a body of their own: blocks separated by blank lines, no decoration comments. */
function writeBody(container: ProseNode): string {
  const parts: string[] = [];
  container.forEach((child) => parts.push(joinLines(blockLines(child))));
  return parts.join('\n\n');
}

/** The written top-level blocks of a document and, for each, the body length reached at its end. */
export interface WrittenBlocks {
  body: string;
  ends: number[];
}

/** The writer of the body dialect: top-level blocks with their decoration comments, and any node's content. */
export const manuscriptSerializer = {
  /** Writes the document's blocks (no annotation section, no template), recording where each block ends. */
  blocks(doc: ProseNode): WrittenBlocks {
    let body = '';
    const ends: number[] = [];
    let previous: ProseNode | undefined;
    let alternate = false;
    doc.forEach((block, _offset, index) => {
      const run = listRun(previous, block, alternate);
      alternate = run.alternate;
      if (index > 0) body += run.sameList ? '\n\n\n\n' : '\n\n';
      body += joinLines([...chainComments(block), ...blockLines(block, alternate)]);
      ends.push(body.length);
      previous = block;
    });
    // The body never ends with a line feed (an empty last block leaves one behind).
    body = body.replace(/\n+$/, '');
    return { body, ends: ends.map((end) => Math.min(end, body.length)) };
  },
  /** Writes a document or any container as a body (blocks with decoration comments, no annotation section). */
  serialize(node: ProseNode): string {
    return node.type.name === 'doc' ? manuscriptSerializer.blocks(node).body : writeBody(node);
  },
};
