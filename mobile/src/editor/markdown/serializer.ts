import type { Node as ProseNode } from 'prosemirror-model';
import { listStart } from '@/editor/prose/rules';
import { blockComment, isDefaultDecoration, writtenDecoration } from './blockComments';
import { writeInline } from './inlineWriter';
import { serializeMarkdownTable, type TableAlignment, type TableMerge } from './tables';

/** One written line; a comment line stands at the start of the line, outside every container prefix. */
interface Line {
  text: string;
  comment?: boolean;
}

/** Where blocks are written: inside a table cell line feeds and pipes have their own forms. */
interface BlockPlace {
  inCell: boolean;
}

const listTypes = new Set(['bullet_list', 'ordered_list']);
const closedBlocks = new Set(['heading', 'code_block', 'horizontal_rule']);
const startingBlocks = new Set(['bullet_list', 'code_block', 'heading', 'blockquote', 'horizontal_rule']);

/** The first number of an ordered list as written: a whole number the list syntax can hold (0 to 999,999,999). */
export function writtenOrder(list: ProseNode): number {
  return listStart(list.attrs.order);
}

/**
 * Whether `child` can follow `previous` inside a tight list item on the next line, without a blank line (a
 * blank line would make the list loose): the child must start a block of its own there, and the previous block
 * must not take the line in (a paragraph, quote, list or table would continue onto it).
 */
export function followsDirectly(previous: ProseNode, child: ProseNode): boolean {
  const name = child.type.name;
  if (previous.type.name === 'paragraph') return startingBlocks.has(name) || (name === 'ordered_list' && writtenOrder(child) === 1);
  return closedBlocks.has(previous.type.name) && (startingBlocks.has(name) || name === 'ordered_list' || name === 'paragraph');
}

/**
 * Whether a list reads back tight. A tight list whose item holds blocks that cannot follow each other directly
 * needs a blank line, and a blank line makes the whole list loose, so such a list is written loose at once; a
 * list of one item holding one block is read tight whatever it was.
 */
export function readsTight(list: ProseNode): boolean {
  if (list.attrs.tight !== true) return list.childCount === 1 && (list.firstChild as ProseNode).childCount === 1;
  let tight = true;
  list.forEach((item) => {
    for (let i = 1; i < item.childCount; i++) if (!followsDirectly(item.child(i - 1), item.child(i))) tight = false;
  });
  return tight;
}

/** True when a paragraph has nothing to write (no content, or only line breaks). */
function isEmptyParagraph(node: ProseNode): boolean {
  if (node.type.name !== 'paragraph') return false;
  let empty = true;
  node.forEach((child) => {
    if (child.type.name !== 'hard_break' && !(child.isText && /^\n*$/.test(child.text ?? ''))) empty = false;
  });
  return empty;
}

/** True for the first paragraph of a task item: the task marker alone stands for it when it is empty. */
function isTaskText(node: ProseNode, parent: ProseNode | undefined): boolean {
  return parent?.type.name === 'list_item' && parent.attrs.checked !== null && parent.firstChild === node;
}

/** An empty paragraph is written as its own comment line (also for the default decoration), so it is kept. */
function writtenAsComment(node: ProseNode, parent: ProseNode | undefined): boolean {
  return isEmptyParagraph(node) && !isTaskText(node, parent);
}

/** The blocks that open on the first line of `node`: itself and, through containers, their first children. */
function openingChain(node: ProseNode): ProseNode[] {
  const chain = [node];
  let current = node;
  while (['blockquote', 'bullet_list', 'ordered_list', 'list_item'].includes(current.type.name) && current.firstChild) {
    if (current.firstChild.type.name === 'table') break;
    const child = current.firstChild;
    if (writtenAsComment(child, current)) break;
    current = child;
    chain.push(current);
  }
  return chain;
}

/**
 * Decoration comments before a block and the blocks opening on its line. One comment serves them all
 * when the lists among them carry none and the others share it; otherwise one comment per block, outermost
 * first, which the reader hands out in the same order. An empty paragraph carries its own comment instead.
 */
function chainComments(node: ProseNode, parent: ProseNode | undefined): Line[] {
  if (writtenAsComment(node, parent)) return [];
  const chain = openingChain(node).filter((block) => block.type.spec.attrs?.color !== undefined);
  if (chain.length === 0) return [];
  const plain = chain.filter((block) => !listTypes.has(block.type.name));
  const first = plain[0] ? blockComment(writtenDecoration(plain[0].attrs)) : undefined;
  const shared =
    chain.every((block) => !listTypes.has(block.type.name) || isDefaultDecoration(writtenDecoration(block.attrs))) &&
    plain.every((block) => blockComment(writtenDecoration(block.attrs)) === first);
  if (shared) {
    return plain[0] && !isDefaultDecoration(writtenDecoration(plain[0].attrs)) ? [{ text: first as string, comment: true }] : [];
  }
  return chain.map((block) => ({ text: blockComment(writtenDecoration(block.attrs)), comment: true }));
}

function textLines(text: string): Line[] {
  return text.split('\n').map((line) => ({ text: line }));
}

/** The fence and information text of a code block: a fence longer than any run of its character in the text. */
function codeFence(node: ProseNode): { fence: string; params: string } {
  const text = node.textContent;
  // The information text is one line; the reader trims it.
  const params = String(node.attrs.params ?? '').replace(/[\r\n]+/g, ' ').trim();
  const char = params.includes('`') ? '~' : '`';
  let longest = 2;
  for (const run of text.match(char === '`' ? /`{3,}/g : /~{3,}/g) ?? []) longest = Math.max(longest, run.length);
  return { fence: char.repeat(longest + 1), params };
}

function codeLines(node: ProseNode): Line[] {
  const { fence, params } = codeFence(node);
  return [{ text: fence + params }, ...textLines(node.textContent), { text: fence }];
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
      const rowSpan = Math.max(1, Math.trunc(Number(cell.attrs.rowspan)) || 1);
      const columnSpan = Math.max(1, Math.trunc(Number(cell.attrs.colspan)) || 1);
      cells[column] = writeBlocks(cell, { inCell: true }).body;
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

function itemLines(item: ProseNode, marker: string, indent: string, tight: boolean, place: BlockPlace): Line[] {
  const task = item.attrs.checked === true ? '[x]' : item.attrs.checked === false ? '[ ]' : '';
  const lines = containerLines(item, place, tight);
  const firstText = lines.findIndex((line) => !line.comment);
  if (firstText >= 0 && task !== '') {
    const text = lines[firstText].text;
    lines[firstText] = { text: text === '' ? task : `${task} ${text}` };
  }
  return prefixed(lines, marker, indent, '');
}

function listLines(list: ProseNode, alternate: boolean, place: BlockPlace): Line[] {
  const tight = readsTight(list);
  const lines: Line[] = [];
  const ordered = list.type.name === 'ordered_list';
  const start = writtenOrder(list);
  const number = (index: number) => Math.min(999_999_999, start + index);
  const width = String(number(list.childCount - 1)).length;
  list.forEach((item, _offset, index) => {
    if (index > 0 && !tight) lines.push({ text: '' });
    if (index > 0) lines.push(...chainComments(item, list));
    const marker = ordered ? `${String(number(index)).padStart(width)}${alternate ? ')' : '.'} ` : `${alternate ? '-' : '*'} `;
    lines.push(...itemLines(item, marker, ' '.repeat(marker.length), tight, place));
  });
  return lines;
}

/** What the writer needs to know of a container's child: its place, the child before it, and its list run. */
interface BlockStep {
  index: number;
  previous: ProseNode | undefined;
  /** The child directly follows a list of its own type (a blank line alone would join them). */
  sameList: boolean;
  /** The child is such a list and takes the other marker ("-" or ")"); lists of a run alternate. */
  alternate: boolean;
}

/** Calls `visit` for each child of a container, in order, with its step. */
function eachBlock(container: ProseNode, visit: (child: ProseNode, step: BlockStep) => void): void {
  let previous: ProseNode | undefined;
  let alternate = false;
  container.forEach((child, _offset, index) => {
    const sameList = previous !== undefined && listTypes.has(child.type.name) && previous.type.name === child.type.name;
    alternate = sameList ? !alternate : false;
    visit(child, { index, previous, sameList, alternate });
    previous = child;
  });
}

/** The lines of a container's children: blank lines between, and a list after a list of its type alternates. */
function containerLines(container: ProseNode, place: BlockPlace, tightItem = false): Line[] {
  const lines: Line[] = [];
  eachBlock(container, (child, { index, previous, sameList, alternate }) => {
    let direct = false;
    if (index > 0) {
      direct = tightItem && followsDirectly(previous as ProseNode, child);
      if (!direct) lines.push({ text: '' });
      if (sameList) lines.push({ text: '' }, { text: '' });
      lines.push(...chainComments(child, container));
    }
    // A rule right under a paragraph line would underline it into a heading; "***" cannot.
    if (direct && child.type.name === 'horizontal_rule') lines.push({ text: '***' });
    else lines.push(...blockLines(child, container, alternate, place));
  });
  return lines;
}

function blockLines(node: ProseNode, parent: ProseNode | undefined, alternate: boolean, place: BlockPlace): Line[] {
  switch (node.type.name) {
    case 'paragraph':
      if (writtenAsComment(node, parent)) return [{ text: blockComment(writtenDecoration(node.attrs)) }];
      return textLines(writeInline(node, { kind: 'paragraph', inCell: place.inCell }));
    case 'heading': {
      const level = Math.min(6, Math.max(1, Math.trunc(Number(node.attrs.level)) || 1));
      return [{ text: `${'#'.repeat(level)} ${writeInline(node, { kind: 'heading', inCell: place.inCell })}`.trimEnd() }];
    }
    case 'blockquote':
      return quoteLines(containerLines(node, place));
    case 'code_block':
      return codeLines(node);
    case 'horizontal_rule':
      return [{ text: '---' }];
    case 'bullet_list':
    case 'ordered_list':
      return listLines(node, alternate, place);
    case 'table':
      return tableLines(node);
    case 'preserved_source':
      return textLines(String(node.attrs.source));
    case 'attachment':
      throw new Error(`ATTACHMENT_NOT_READY:${node.attrs.id}`);
    default:
      return containerLines(node, place);
  }
}

function joinLines(lines: Line[]): string {
  return lines.map((line) => line.text).join('\n');
}

/** A block's lines as text; a paragraph, heading or code block at the top of a body is written without splitting its lines. */
function blockText(node: ProseNode, parent: ProseNode, alternate: boolean, place: BlockPlace): string {
  if (node.type.name === 'paragraph' && !writtenAsComment(node, parent)) return writeInline(node, { kind: 'paragraph', inCell: place.inCell });
  if (node.type.name === 'code_block') {
    const { fence, params } = codeFence(node);
    return `${fence}${params}\n${node.textContent}\n${fence}`;
  }
  return joinLines(blockLines(node, parent, alternate, place));
}

/** True for the empty paragraph the reader puts after a preserved source, which the body does not hold. */
function isPreservedTail(node: ProseNode, previous: ProseNode | undefined, last: boolean): boolean {
  return last && previous?.type.name === 'preserved_source' && isEmptyParagraph(node) && isDefaultDecoration(writtenDecoration(node.attrs));
}

/** True for a document of one empty paragraph without decoration: an empty body, which reads back as that. */
function isBlankDocument(container: ProseNode): boolean {
  const only = container.childCount === 1 ? container.firstChild : null;
  return container.type === container.type.schema.topNodeType && only !== null && isEmptyParagraph(only) && isDefaultDecoration(writtenDecoration(only.attrs));
}

/** A container's blocks as a body: blank lines between, decoration comments, the end of each top-level block. */
function writeBlocks(container: ProseNode, place: BlockPlace): WrittenBlocks {
  if (isBlankDocument(container)) return { body: '', ends: [0] };
  let body = '';
  const ends: number[] = [];
  eachBlock(container, (block, { index, previous, sameList, alternate }) => {
    if (!isPreservedTail(block, previous, index === container.childCount - 1)) {
      if (index > 0) body += sameList ? '\n\n\n\n' : '\n\n';
      const comments = chainComments(block, container);
      if (comments.length > 0) body += `${joinLines(comments)}\n`;
      body += blockText(block, container, alternate, place);
    }
    ends.push(body.length);
  });
  // The body never ends with a line feed (a last block without lines leaves one behind).
  body = body.replace(/\n+$/, '');
  return { body, ends: ends.map((end) => Math.min(end, body.length)) };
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
    return writeBlocks(doc, { inCell: false });
  },
  /** Writes a document or any container as a body (blocks with decoration comments, no annotation section). */
  serialize(node: ProseNode): string {
    return writeBlocks(node, { inCell: false }).body;
  },
};
