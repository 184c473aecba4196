import type { ProseAlignment } from '@/editor/prose/rules';

/** A cell of a parsed table: trimmed text and its offsets in the table text. */
export interface TableCellText {
  text: string;
  start: number;
  end: number;
}

/** A merged rectangle of a table; rows and columns count from 0, the header row being row 0. */
export interface TableMerge {
  row: number;
  column: number;
  rowSpan: number;
  columnSpan: number;
  alignment?: ProseAlignment;
}

/** The alignment of one place of a table. */
export interface TableAlignment {
  row: number;
  column: number;
  alignment: ProseAlignment;
}

/** A table read from its text: rows (header first), column count, merges and alignments. */
export interface ParsedTable {
  rows: TableCellText[][];
  columns: number;
  merges: TableMerge[];
  alignments: TableAlignment[];
}

/** Alignment indexes of the table comment, in index order. */
export const tableAlignmentOrder: readonly ProseAlignment[] = ['left', 'center', 'right', 'justify'];

/** Opening of the table comment line. */
export const TABLE_COMMENT_START = '<!-- tavrin:table ';

const metadataLine = /^<!-- tavrin:table merges=([\d,;]*)(?: alignments=([\d,;]*))? -->$/;
const delimiterCell = /^:?-{3,}:?$/;

function splitRow(line: string, offset: number): TableCellText[] {
  const segments: { start: number; end: number }[] = [];
  let start = 0;
  // A "|" directly after a backslash is part of its cell, however many backslashes stand before it: the
  // parser that reads the body splits rows this way, so the helpers must too.
  for (let i = 0; i < line.length; i++) {
    if (line[i] !== '|' || line[i - 1] === '\\') continue;
    segments.push({ start, end: i });
    start = i + 1;
  }
  segments.push({ start, end: line.length });
  const raw = segments.map((segment) => ({ ...segment, text: line.slice(segment.start, segment.end) }));
  if (raw.length > 1 && raw[0].text.trim() === '') raw.shift();
  if (raw.length > 1 && raw[raw.length - 1].text.trim() === '') raw.pop();
  return raw.map((segment) => {
    const lead = segment.text.length - segment.text.trimStart().length;
    const text = segment.text.trim();
    return { text, start: offset + segment.start + lead, end: offset + segment.start + lead + text.length };
  });
}

function entries(text: string | undefined, size: number): number[][] | undefined {
  if (text === undefined || text === '') return [];
  const list = text.split(';').map((entry) => entry.split(',').map(Number));
  for (const numbers of list) {
    if (numbers.length < size - 1 || numbers.length > size) return undefined;
    if (numbers.some((value) => !Number.isSafeInteger(value))) return undefined;
  }
  return list;
}

function readMerges(text: string | undefined, rows: number, columns: number): TableMerge[] | undefined {
  const list = entries(text, 5);
  if (!list) return undefined;
  const merges: TableMerge[] = [];
  for (const [row, column, rowSpan, columnSpan, alignment] of list) {
    if (rowSpan === undefined || columnSpan === undefined || rowSpan < 1 || columnSpan < 1) return undefined;
    if (rowSpan * columnSpan < 2 || row + rowSpan > rows || column + columnSpan > columns) return undefined;
    if (alignment !== undefined && tableAlignmentOrder[alignment] === undefined) return undefined;
    const merge: TableMerge = { row, column, rowSpan, columnSpan };
    if (alignment !== undefined) merge.alignment = tableAlignmentOrder[alignment];
    const overlaps = merges.some(
      (other) =>
        row < other.row + other.rowSpan &&
        other.row < row + rowSpan &&
        column < other.column + other.columnSpan &&
        other.column < column + columnSpan,
    );
    if (overlaps) return undefined;
    merges.push(merge);
  }
  return merges;
}

function readAlignments(text: string | undefined, rows: number, columns: number): TableAlignment[] | undefined {
  const list = entries(text, 3);
  if (!list) return undefined;
  const alignments: TableAlignment[] = [];
  for (const [row, column, index] of list) {
    if (index === undefined || tableAlignmentOrder[index] === undefined || row >= rows || column >= columns) return undefined;
    alignments.push({ row, column, alignment: tableAlignmentOrder[index] });
  }
  return alignments;
}

/** The table a text holds (with an optional metadata line first), or undefined for anything malformed. */
export function parseMarkdownTable(text: string): ParsedTable | undefined {
  const lines = text.replace(/\s+$/, '').split('\n');
  let offset = 0;
  let metadata: RegExpExecArray | null = null;
  if (lines[0]?.startsWith('<!--')) {
    metadata = metadataLine.exec(lines[0]);
    if (!metadata) return undefined;
    offset = lines[0].length + 1;
    lines.shift();
  }
  if (lines.length < 2 || !lines[0].includes('|')) return undefined;
  const header = splitRow(lines[0], offset);
  const delimiter = splitRow(lines[1], offset + lines[0].length + 1);
  if (header.length === 0 || header.length !== delimiter.length) return undefined;
  if (!delimiter.every((cell) => delimiterCell.test(cell.text))) return undefined;
  const rows = [header];
  let lineOffset = offset + lines[0].length + lines[1].length + 2;
  for (const line of lines.slice(2)) {
    if (!line.includes('|')) return undefined;
    const row = splitRow(line, lineOffset);
    if (row.length !== header.length) return undefined;
    rows.push(row);
    lineOffset += line.length + 1;
  }
  const merges = readMerges(metadata?.[1], rows.length, header.length);
  const alignments = readAlignments(metadata?.[2], rows.length, header.length);
  if (!merges || !alignments) return undefined;
  return { rows, columns: header.length, merges, alignments };
}

/** The merge whose rectangle holds the place, or undefined. */
export function tableMergeAt(table: Pick<ParsedTable, 'merges'>, row: number, column: number): TableMerge | undefined {
  return table.merges.find(
    (merge) =>
      row >= merge.row && row < merge.row + merge.rowSpan && column >= merge.column && column < merge.column + merge.columnSpan,
  );
}

/** Alignment of a place: its merge's ("center" when the merge names none), else its entry's, else "left". */
export function tableCellAlignment(table: Pick<ParsedTable, 'merges' | 'alignments'>, row: number, column: number): ProseAlignment {
  const merge = tableMergeAt(table, row, column);
  if (merge) return merge.alignment ?? 'center';
  return table.alignments.find((entry) => entry.row === row && entry.column === column)?.alignment ?? 'left';
}

/** A cell's text with every "&#10;" turned back into a line feed. */
export function tableCellContent(text: string): string {
  return text.split('&#10;').join('\n');
}

// In a cell every "|" gets one more backslash, also one already escaped (the parser takes exactly that
// backslash off again before the cell is read), and every line break becomes "&#10;", so a cell stays on its
// row's line.
function cellText(text: string): string {
  return text.replace(/\|/g, '\\|').replace(/\r?\n/g, '&#10;');
}

/** The table comment line of merges and alignments, or undefined when there are neither. */
export function tableComment(merges: readonly TableMerge[], alignments: readonly TableAlignment[]): string | undefined {
  if (merges.length === 0 && alignments.length === 0) return undefined;
  const index = (alignment: ProseAlignment | undefined) => Math.max(0, tableAlignmentOrder.indexOf(alignment ?? 'left'));
  const mergeText = merges
    .map((merge) => [merge.row, merge.column, merge.rowSpan, merge.columnSpan, index(merge.alignment)].join(','))
    .join(';');
  const alignmentText = alignments.map((entry) => [entry.row, entry.column, index(entry.alignment)].join(',')).join(';');
  return `${TABLE_COMMENT_START}merges=${mergeText}${alignments.length > 0 ? ` alignments=${alignmentText}` : ''} -->`;
}

/** The text of a grid of cell texts: optional comment line, header row, delimiter row, other rows. */
export function serializeMarkdownTable(
  rows: readonly (readonly string[])[],
  merges: readonly TableMerge[] = [],
  alignments: readonly TableAlignment[] = [],
): string {
  const columns = Math.max(0, ...rows.map((row) => row.length));
  if (rows.length === 0 || columns === 0) return '';
  const line = (cells: readonly string[]) => `| ${cells.join(' | ')} |`;
  const padded = rows.map((row) => [...row.map(cellText), ...Array<string>(columns - row.length).fill('')]);
  const lines = [line(padded[0]), line(Array<string>(columns).fill('---')), ...padded.slice(1).map(line)];
  const comment = tableComment(merges, alignments);
  return (comment ? [comment, ...lines] : lines).join('\n');
}
