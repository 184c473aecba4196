import { type ParsedTable, tableCellContent, tableMergeAt } from '@/editor/markdown/tables';

/** A laid out cell. */
export interface TableLayoutCell {
  cell: string;
  row: number;
  column: number;
  rowSpan: number;
  columnSpan: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A table laid out at one width. */
export interface TableLayout {
  columnWidth: number;
  cells: TableLayoutCell[];
  height: number;
}

/** Minimum row height, in px. */
export const TABLE_ROW_HEIGHT = 36;

/** The type of a cell of the given width: 10 to 14 px, growing by 1 px per 17 px beyond 32. */
export function tableCellTypography(width: number): { fontSize: number; lineHeight: number } {
  const fontSize = Math.min(14, Math.max(10, 10 + Math.max(0, width - 32) / 17));
  return { fontSize, lineHeight: Math.ceil(1.45 * fontSize) };
}

/** Lays a table out at a width, with the measured cell heights by "<row>-<column>". */
export function tableLayout(table: ParsedTable, width: number, measured: Readonly<Record<string, number>> = {}): TableLayout {
  const columns = Math.max(1, table.columns);
  const columnWidth = Math.max(0, width - 2) / columns;
  const rows = table.rows.map(() => TABLE_ROW_HEIGHT);
  const needed = (row: number, column: number, columnSpan: number) => {
    const content = tableCellContent(table.rows[row]?.[column]?.text ?? '');
    const lines = content.split('\n').length;
    const { lineHeight } = tableCellTypography(columnWidth * columnSpan);
    return Math.max(measured[`${row}-${column}`] ?? 0, lines * lineHeight + 10);
  };
  table.rows.forEach((cells, row) => cells.forEach((_cell, column) => {
    const merge = tableMergeAt(table, row, column);
    if (merge !== undefined && merge.rowSpan > 1) return;
    const columnSpan = merge !== undefined && merge.row === row && merge.column === column ? merge.columnSpan : 1;
    rows[row] = Math.max(rows[row], needed(row, column, columnSpan));
  }));
  for (const merge of table.merges) {
    const spanned = rows.slice(merge.row, merge.row + merge.rowSpan);
    const shortfall = Math.max(0, needed(merge.row, merge.column, merge.columnSpan) - spanned.reduce((sum, value) => sum + value, 0));
    for (let row = merge.row; row < merge.row + merge.rowSpan && row < rows.length; row++) rows[row] += shortfall / merge.rowSpan;
  }
  const top = (row: number) => rows.slice(0, row).reduce((sum, value) => sum + value, 0);
  const cells: TableLayoutCell[] = [];
  table.rows.forEach((cellsOfRow, row) => cellsOfRow.forEach((cell, column) => {
    const merge = tableMergeAt(table, row, column);
    if (merge !== undefined && (merge.row !== row || merge.column !== column)) return;
    const rowSpan = merge?.rowSpan ?? 1;
    const columnSpan = merge?.columnSpan ?? 1;
    cells.push({
      cell: tableCellContent(cell.text), row, column, rowSpan, columnSpan,
      x: column * columnWidth, y: top(row), width: columnWidth * columnSpan,
      height: rows.slice(row, row + rowSpan).reduce((sum, value) => sum + value, 0),
    });
  }));
  return { columnWidth, cells, height: rows.reduce((sum, value) => sum + value, 0) + 2 };
}
