/** Long press before a card lifts, in ms. */
export const LONG_PRESS_MS = 350;
/** Travel before the long press that cancels it (and after a drag, the least that is not a tap), in px. */
export const PRESS_SLOP = 8;
/** Height assumed for a card not measured yet, in px. */
export const UNMEASURED_CARD_HEIGHT = 140;
/** Taps are ignored this long after a drag ends, in ms. */
export const TAP_AFTER_DRAG_MS = 180;
/** Auto-scroll while dragging: step, period and the edge band, in px and ms. */
export const DRAG_AUTO_SCROLL = { step: 12, periodMs: 32, edge: 44 } as const;

/**
 * The index a card dragged by `offset` px from `start` lands on: walking from the start in the drag's
 * direction, a card is passed while the travelled distance is at least half the start card plus the cards
 * passed so far plus a quarter of the next card.
 */
export function dragTargetIndex(start: number, offset: number, heights: readonly (number | undefined)[]): number {
  const height = (index: number) => heights[index] ?? UNMEASURED_CARD_HEIGHT;
  const direction = offset < 0 ? -1 : 1;
  const travelled = Math.abs(offset);
  let index = start;
  let covered = height(start) / 2;
  for (let next = start + direction; next >= 0 && next < heights.length; next += direction) {
    if (travelled < covered + height(next) / 4) break;
    covered += height(next);
    index = next;
  }
  return index;
}
