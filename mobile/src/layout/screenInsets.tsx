import type { ReactNode } from 'react';

/** The insets a screen keeps clear at each window edge. */
export interface ScreenInsets {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

// The desktop page owns its whole window: no notch, home indicator or system bar overlaps it.
const DESKTOP_INSETS: ScreenInsets = Object.freeze({ top: 0, right: 0, bottom: 0, left: 0 });

/** The screen insets of this page: 0 at every edge inside the desktop page. */
export function useScreenInsets(): ScreenInsets {
  return DESKTOP_INSETS;
}

/** Renders its child function with the bottom screen inset. */
export function BottomInset({ children }: { children: (bottom: number) => ReactNode }) {
  return <>{children(useScreenInsets().bottom)}</>;
}
