/** A rectangle in window coordinates. */
export interface ToolRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The visible part of the window a popover must stay in (the window minus an on-screen keyboard). */
export interface ToolFrame {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * Where a tool popover of `width` × `height` goes for a button at `anchor`: below it when it fits, else above,
 * always inside the frame with small margins; the height it may take is what is left below its top.
 */
export function toolPopoverPlacement(anchor: ToolRect, frame: ToolFrame, width: number, height: number) {
  const w = Math.max(0, Math.min(width, frame.width - 16));
  const limit = Math.max(12, frame.height - 12);
  const a = anchor.y - frame.top;
  const below = a + anchor.height + 6;
  const top = below + height <= limit ? below : Math.max(12, Math.min(a - height - 6, limit - height));
  const left = Math.max(8, Math.min(anchor.x - frame.left + anchor.width / 2 - w / 2, frame.width - w - 8));
  return { left, top, width: w, maxHeight: Math.max(0, limit - top) };
}
