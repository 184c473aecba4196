import { useCallback, useEffect, useRef, useState } from 'react';

/** How long a tooltip shown by a press stays. */
export const TOOLTIP_AUTO_HIDE_MS = 1600;

/** The label a toolbar shows over one of its buttons, and how to show and hide it. */
export function useActionTooltip() {
  const [label, setLabel] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const show = useCallback((text: string, autoHide = false) => {
    clear();
    setLabel(text);
    if (autoHide) timer.current = setTimeout(() => setLabel(null), TOOLTIP_AUTO_HIDE_MS);
  }, []);
  const hide = useCallback(() => {
    clear();
    setLabel(null);
  }, []);
  useEffect(() => clear, []);
  return { label, show, hide };
}

/** Where a tooltip's bubble and arrow go, in the toolbar's coordinates. */
export interface TooltipPlacement {
  left: number;
  top: number;
  width: number;
  height: number;
  /** The arrow's left edge inside the bubble. */
  arrowLeft: number;
}

const BUBBLE_HEIGHT = 28;
const ABOVE = 34;
const EDGE = 4;
const ARROW = 8;

/**
 * The bubble over a button whose centre is at `centerX` and top at `buttonTop`: sized by the label, at most
 * 200 wide and never wider than the toolbar allows, centred on the button but kept inside the toolbar, with
 * its arrow under the button's centre.
 */
export function tooltipPlacement(centerX: number, buttonTop: number, label: string, toolbarWidth: number): TooltipPlacement {
  const width = Math.max(0, Math.min(Math.max(48, 12 * label.length + 24), toolbarWidth - 8, 200));
  const left = Math.max(EDGE, Math.min(centerX - width / 2, toolbarWidth - width - EDGE));
  const arrowLeft = Math.max(10, Math.min(centerX - left - ARROW / 2, width - 18));
  return { left, top: buttonTop - ABOVE, width, height: BUBBLE_HEIGHT, arrowLeft };
}

/** A button's centre before it was measured: from its place in the rows of buttons. */
export function estimatedButtonCenter(index: number, row: number, buttonWidth: number, padding: number): { x: number; y: number } {
  return { x: padding + (index + 0.5) * buttonWidth, y: padding + 44 * row };
}
