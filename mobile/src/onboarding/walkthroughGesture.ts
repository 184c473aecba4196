/** A drag becomes a slide drag once it moved farther than this, in points. */
export const DRAG_START_DISTANCE = 24;
/** ... and moved this many times farther across than up or down. */
export const DRAG_DIRECTION_RATIO = 1.4;
/** A released slide drag changes the slide when it moved at least this far, in points. */
export const SLIDE_CHANGE_DISTANCE = 50;

/** True when a pointer that moved (`dx`, `dy`) since it went down is dragging the slides sideways. */
export function isSlideDrag(dx: number, dy: number): boolean {
  return Math.abs(dx) > DRAG_START_DISTANCE && Math.abs(dx) > DRAG_DIRECTION_RATIO * Math.abs(dy);
}

/** The slide shown after a slide drag of `dx` is released on slide `index` of `total`: right goes back, left goes on. */
export function slideAfterDrag(index: number, total: number, dx: number): number {
  if (Math.abs(dx) < SLIDE_CHANGE_DISTANCE) return index;
  return dx > 0 ? Math.max(0, index - 1) : Math.min(total - 1, index + 1);
}
