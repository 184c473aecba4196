/** Distance a drag must travel before its release moves anything, in px. */
export const DRAG_THRESHOLD = 6;
/** Auto-scroll step and period, and the edge band that triggers it, in px and ms. */
export const AUTO_SCROLL = { step: 8, periodMs: 32, edge: 40 } as const;

/** The index of the measured item whose centre is nearest to `y`. */
export function nearestIndex(centres: readonly number[], y: number): number {
  let best = 0;
  centres.forEach((centre, index) => {
    if (Math.abs(centre - y) < Math.abs(centres[best] - y)) best = index;
  });
  return best;
}

/** The scroll direction for a pointer at `y` in a list spanning `top` to `bottom`: -1 up, 1 down, 0 none. */
export function autoScrollDirection(y: number, top: number, bottom: number, edge: number = AUTO_SCROLL.edge): -1 | 0 | 1 {
  if (y < top + edge) return -1;
  if (y > bottom - edge) return 1;
  return 0;
}
