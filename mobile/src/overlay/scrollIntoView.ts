/** The vertical extent of a view or a target, in window coordinates. */
export interface VerticalBox {
  top: number;
  height: number;
}

/**
 * The new scroll offset that keeps a focused input in view: an input above the host's top comes to
 * 16 px below it; one below the usable bottom (host top + min(host height, viewport height) - inset)
 * is scrolled up by its overhang. Never below 0.
 */
export function keyboardScrollOffset(offset: number, host: VerticalBox, input: VerticalBox, viewportHeight: number, focusBottomInset = 16): number {
  const usableBottom = host.top + Math.min(host.height, viewportHeight) - focusBottomInset;
  if (input.top < host.top) return Math.max(0, offset + (input.top - host.top - 16));
  const overhang = input.top + input.height - usableBottom;
  return overhang > 0 ? Math.max(0, offset + overhang) : offset;
}

/**
 * The new scroll offset that brings a coach-mark target into view with 24 px shown above it and
 * 100 px below it. Never below 0.
 */
export function coachmarkRevealOffset(offset: number, view: VerticalBox, target: VerticalBox): number {
  if (target.top < view.top + 24) return Math.max(0, offset + (target.top - view.top - 24));
  const grow = Math.max(0, target.top + Math.min(target.height, view.height - 100) - view.top - view.height + 100);
  return Math.max(0, offset + grow);
}
