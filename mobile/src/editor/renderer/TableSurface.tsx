import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { ParsedTable } from '@/editor/markdown/tables';
import { tableCellAlignment } from '@/editor/markdown/tables';
import { useThemeColors } from '@/kit/useThemeColors';
import { tableCellTypography, tableLayout } from './tableLayout';

/** What a cell renderer learns of its cell. */
export interface TableCellInfo {
  width: number;
  fontSize: number;
  lineHeight: number;
}

/** A table laid out at its measured width, cells placed absolutely and grown to what their text needs. */
export function TableSurface({ table, renderCell }: { table: ParsedTable; renderCell(cell: string, row: number, column: number, info: TableCellInfo): ReactNode }) {
  const colors = useThemeColors();
  const host = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [measured, setMeasured] = useState<Record<string, number>>({});
  useLayoutEffect(() => {
    const element = host.current;
    if (element === null) return undefined;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const layout = tableLayout(table, width, measured);
  const line = `${colors.outline}55`;
  const report = (key: string, height: number) => setMeasured((current) => (current[key] === height ? current : { ...current, [key]: height }));
  return (
    <div ref={host} role="table" style={{ position: 'relative', width: '100%', margin: '8px 0', height: layout.height, border: `1px solid ${line}`, boxSizing: 'border-box' }}>
      {width > 0 ? layout.cells.map((cell) => {
        const padding = Math.min(10, layout.columnWidth / 10);
        const lastColumn = cell.column + cell.columnSpan >= table.columns;
        const lastRow = cell.row + cell.rowSpan >= table.rows.length;
        const typography = tableCellTypography(cell.width);
        return (
          <div key={`${cell.row}-${cell.column}-${cell.rowSpan}-${cell.columnSpan}-${tableCellAlignment(table, cell.row, cell.column)}`} role="cell"
            style={{ position: 'absolute', left: cell.x, top: cell.y, width: cell.width, height: cell.height, boxSizing: 'border-box', padding: `4px ${padding}px`,
              borderRight: lastColumn ? undefined : `1px solid ${line}`, borderBottom: lastRow ? undefined : `1px solid ${line}` }}>
            <div ref={(element) => {
              if (element !== null) report(`${cell.row}-${cell.column}`, Math.ceil(element.getBoundingClientRect().height) + 8);
            }}>
              {renderCell(cell.cell, cell.row, cell.column, { width: cell.width - padding * 2 - (lastColumn ? 0 : 1), ...typography })}
            </div>
          </div>
        );
      }) : null}
    </div>
  );
}
