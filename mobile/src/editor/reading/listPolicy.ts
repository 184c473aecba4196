/** How the reading list fills in: rows rendered first, rows per batch, the pause between batches, screens kept. */
export const READING_LIST_POLICY = { initialCount: 6, batchSize: 4, batchInterval: 16, windowScreens: 21 } as const;

/** Rows first to last, both included; empty when last is below first. */
export interface RowRange {
  first: number;
  last: number;
}

/** The top of every row and the end of the last (length rows + 1), from measured heights or the estimate. */
export function rowOffsets(heights: readonly (number | undefined)[], estimate: number): Float64Array {
  const offsets = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i++) offsets[i + 1] = offsets[i] + (heights[i] ?? estimate);
  return offsets;
}

/** The row that holds offset y (the first or last row beyond either end); -1 for no rows. */
export function rowAt(offsets: Float64Array, y: number): number {
  const count = offsets.length - 1;
  if (count <= 0) return -1;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** The rows that show in a view of `height` scrolled to `top` (both measured from the first row's top). */
export function visibleRows(offsets: Float64Array, top: number, height: number): RowRange {
  return { first: rowAt(offsets, top), last: rowAt(offsets, top + Math.max(0, height - 1)) };
}

/** The rows kept mounted: `screens` view heights, as many above the view as below it. */
export function windowRows(offsets: Float64Array, top: number, height: number, screens = READING_LIST_POLICY.windowScreens): RowRange {
  const beyond = ((screens - 1) / 2) * height;
  return visibleRows(offsets, top - beyond, height + 2 * beyond);
}

/**
 * The mounted rows after one more step: rows that left the window go at once, then at most `batch` rows come in,
 * those in view first, then below, then above. A view far from what is mounted starts afresh at the view.
 */
export function nextMountedRows(mounted: RowRange, target: RowRange, visible: RowRange, batch = READING_LIST_POLICY.batchSize): RowRange {
  if (target.last < target.first) return { first: 0, last: -1 };
  let first = Math.max(mounted.first, target.first);
  let last = Math.min(mounted.last, target.last);
  let budget = batch;
  const farAbove = visible.last < first - batch;
  const farBelow = visible.first > last + batch;
  if (first > last || farAbove || farBelow) {
    first = Math.min(Math.max(visible.first, target.first), target.last);
    last = first;
    budget -= 1;
  }
  const down = (to: number) => {
    const add = Math.max(0, Math.min(budget, to - last));
    last += add;
    budget -= add;
  };
  const up = (to: number) => {
    const add = Math.max(0, Math.min(budget, first - to));
    first -= add;
    budget -= add;
  };
  down(Math.min(visible.last, target.last));
  up(Math.max(visible.first, target.first));
  down(target.last);
  up(target.first);
  return { first, last };
}

/** Whether two ranges hold the same rows. */
export function sameRows(a: RowRange, b: RowRange): boolean {
  return (a.first === b.first && a.last === b.last) || (a.last < a.first && b.last < b.first);
}
