/** A stored grid cell: row 0–99, column 0 or 1. */
export interface WidgetPosition {
  readonly row: number;
  readonly column: number;
}

/** The sidebar's widget arrangement, as stored in "home.sidebar-widgets.v1". */
export interface WidgetLayout {
  /** Widgets shown, top to bottom (list) or in placement order (grid). */
  readonly order: readonly string[];
  /** Widgets the writer removed. */
  readonly hidden: readonly string[];
  readonly positions: Readonly<Record<string, WidgetPosition>>;
  /** Widgets folded to their title bar. */
  readonly collapsed: readonly string[];
}

/** Preference key of the stored layout. */
export const WIDGET_LAYOUT_KEY = 'home.sidebar-widgets.v1';

/** A widget of the home sidebar: its id, title key and grid size. */
export interface SidebarWidgetInfo {
  readonly id: string;
  readonly titleKey: string;
  readonly columns: 1 | 2;
  readonly rows: number;
}

/** The home sidebar's widgets, all shown by default, in default order. */
export const homeSidebarWidgets: readonly SidebarWidgetInfo[] = [
  { id: 'diary', titleKey: 'diary.title', columns: 2, rows: 1 },
  { id: 'scheduler', titleKey: 'scheduler.title', columns: 2, rows: 1 },
  { id: 'recent', titleKey: 'library.home.recentWriting', columns: 2, rows: 1 },
  { id: 'activity', titleKey: 'library.home.monthlyActivity', columns: 1, rows: 1 },
  { id: 'library', titleKey: 'library.home.libraryStatus', columns: 1, rows: 1 },
];

const GRID_COLUMNS = 2;
const MAX_ROW = 99;

/** True for a position with an integer row of 0–99 and a column of 0 or 1. */
export function isWidgetPosition(value: unknown): value is WidgetPosition {
  if (typeof value !== 'object' || value === null) return false;
  const { row, column } = value as { row?: unknown; column?: unknown };
  return Number.isInteger(row) && (row as number) >= 0 && (row as number) <= MAX_ROW && (column === 0 || column === 1);
}

const listOf = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);
const unique = (ids: readonly string[]) => [...new Set(ids)];

/**
 * A stored layout made valid: unknown ids dropped everywhere; the stored order followed by every default
 * widget not in it (none twice, none hidden); every other known widget hidden; invalid positions dropped.
 * A value that is not an object counts as no layout.
 */
export function normalizeWidgetLayout(stored: unknown, ids: readonly string[], defaultIds: readonly string[] = ids): WidgetLayout {
  const value = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  const known = new Set(ids);
  const storedHidden = new Set(listOf(value.hidden).filter((id) => known.has(id)));
  const order = unique([...listOf(value.order), ...defaultIds]).filter((id) => known.has(id) && !storedHidden.has(id));
  const shown = new Set(order);
  const positionsIn = typeof value.positions === 'object' && value.positions !== null ? (value.positions as Record<string, unknown>) : {};
  const positions: Record<string, WidgetPosition> = {};
  for (const id of order) {
    const position = positionsIn[id];
    if (Object.prototype.hasOwnProperty.call(positionsIn, id) && isWidgetPosition(position)) {
      positions[id] = { row: position.row, column: position.column };
    }
  }
  return {
    order,
    hidden: ids.filter((id) => !shown.has(id)),
    positions,
    collapsed: unique(listOf(value.collapsed)).filter((id) => shown.has(id)),
  };
}

const without = (ids: readonly string[], id: string) => ids.filter((item) => item !== id);

function withoutPosition(positions: WidgetLayout['positions'], id: string): Record<string, WidgetPosition> {
  const { [id]: _removed, ...rest } = positions;
  return rest;
}

/** Shows a widget at the end, unfolded. */
export function addWidget(layout: WidgetLayout, id: string): WidgetLayout {
  return {
    ...layout,
    order: layout.order.includes(id) ? layout.order : [...layout.order, id],
    hidden: without(layout.hidden, id),
    collapsed: without(layout.collapsed, id),
  };
}

/** Hides a widget and forgets its position and fold state. */
export function removeWidget(layout: WidgetLayout, id: string): WidgetLayout {
  return {
    order: without(layout.order, id),
    hidden: layout.hidden.includes(id) ? layout.hidden : [...layout.hidden, id],
    positions: withoutPosition(layout.positions, id),
    collapsed: without(layout.collapsed, id),
  };
}

/** Moves a shown widget to `index` of the order; every grid position is cleared. */
export function moveWidget(layout: WidgetLayout, id: string, index: number): WidgetLayout {
  if (!layout.order.includes(id)) return layout;
  const rest = without(layout.order, id);
  const at = Math.max(0, Math.min(rest.length, Math.trunc(index)));
  return { ...layout, order: [...rest.slice(0, at), id, ...rest.slice(at)], positions: {} };
}

/** Stores a shown widget's grid cell; an invalid cell changes nothing. */
export function placeWidget(layout: WidgetLayout, id: string, position: WidgetPosition): WidgetLayout {
  if (!layout.order.includes(id) || !isWidgetPosition(position)) return layout;
  return { ...layout, positions: { ...layout.positions, [id]: { row: position.row, column: position.column } } };
}

/** Folds an unfolded widget, unfolds a folded one. */
export function toggleWidget(layout: WidgetLayout, id: string): WidgetLayout {
  const collapsed = layout.collapsed.includes(id) ? without(layout.collapsed, id) : [...layout.collapsed, id];
  return { ...layout, collapsed };
}

/** A widget's cells in the grid. */
export interface WidgetPlacement {
  readonly id: string;
  readonly row: number;
  readonly column: number;
  readonly columns: number;
  readonly rows: number;
}

const overlaps = (a: Omit<WidgetPlacement, 'id'>, b: Omit<WidgetPlacement, 'id'>) =>
  a.row < b.row + b.rows && b.row < a.row + a.rows && a.column < b.column + b.columns && b.column < a.column + a.columns;

// The column of a widget `columns` wide limited so that it fits in the two columns.
const fitColumn = (column: number, columns: number) => Math.max(0, Math.min(column, GRID_COLUMNS - columns));

/**
 * Places the shown widgets in the two-column grid: those with a stored position first, then the others,
 * in layout order. Each takes its stored cell (column limited so that it fits) when free, otherwise the
 * first free cell scanning left to right and top to bottom.
 */
export function placeWidgets(layout: WidgetLayout, widgets: readonly SidebarWidgetInfo[]): WidgetPlacement[] {
  const info = new Map(widgets.map((widget) => [widget.id, widget]));
  const shown = layout.order.filter((id) => info.has(id));
  const ordered = [...shown.filter((id) => layout.positions[id]), ...shown.filter((id) => !layout.positions[id])];
  const placed: WidgetPlacement[] = [];
  const free = (cell: Omit<WidgetPlacement, 'id'>) => placed.every((other) => !overlaps(cell, other));
  for (const id of ordered) {
    const { columns, rows } = info.get(id) as SidebarWidgetInfo;
    const stored = layout.positions[id];
    const wanted = stored ? { row: stored.row, column: fitColumn(stored.column, columns), columns, rows } : undefined;
    if (wanted && free(wanted)) {
      placed.push({ id, ...wanted });
      continue;
    }
    for (let row = 0; ; row += 1) {
      const column = [0, 1].find((c) => c + columns <= GRID_COLUMNS && free({ row, column: c, columns, rows }));
      if (column !== undefined) {
        placed.push({ id, row, column, columns, rows });
        break;
      }
    }
  }
  return placed;
}

/** The gap between grid columns and rows, in px. */
export const WIDGET_GRID_GAP = 12;
/** Height of a grid row, in px. */
export const WIDGET_ROW_HEIGHT = 220;
/** Height of a row that holds only folded widgets, in px. */
export const WIDGET_FOLDED_HEIGHT = 52;

/** The top of every row boundary (one more than the rows), in px: rows of folded widgets only are short. */
export function widgetRowTops(placements: readonly WidgetPlacement[], collapsed: readonly string[]): number[] {
  const rowCount = placements.reduce((most, placement) => Math.max(most, placement.row + placement.rows), 0);
  const tops = [0];
  for (let row = 0; row < rowCount; row += 1) {
    const covering = placements.filter((p) => p.row <= row && row < p.row + p.rows);
    const height = covering.length === 0 ? 0
      : covering.every((p) => collapsed.includes(p.id)) ? WIDGET_FOLDED_HEIGHT : WIDGET_ROW_HEIGHT;
    tops.push(tops[row] + height + (height > 0 ? WIDGET_GRID_GAP : 0));
  }
  return tops;
}

/**
 * The grid cell a dragged widget would drop into: the column from the frame's left edge over the column
 * pitch (half of the grid width plus the gap), rounded and limited so that the widget fits; the row at the
 * row boundary nearest to the frame's top. A cell that overlaps another widget is no drop (null).
 */
export function findWidgetDrop(
  frame: { readonly left: number; readonly top: number },
  widget: { readonly id: string; readonly columns: number; readonly rows: number },
  placements: readonly WidgetPlacement[],
  gridWidth: number,
  rowTops: readonly number[],
): WidgetPosition | null {
  const pitch = (gridWidth + WIDGET_GRID_GAP) / 2;
  const column = fitColumn(Math.round(frame.left / pitch), widget.columns);
  let row = 0;
  rowTops.forEach((top, index) => {
    if (Math.abs(frame.top - top) < Math.abs(frame.top - rowTops[row])) row = index;
  });
  row = Math.min(row, MAX_ROW);
  const cell = { row, column, columns: widget.columns, rows: widget.rows };
  const blocked = placements.some((other) => other.id !== widget.id && overlaps(cell, other));
  return blocked ? null : { row, column };
}
