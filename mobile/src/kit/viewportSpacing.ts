import { useSyncExternalStore } from 'react';

/** Spacing that follows the window height. */
export interface ViewportSpacing {
  scale: number;
  /** The viewport is shorter than 640 px. */
  short: boolean;
  pagePadding: number;
  sectionGap: number;
  headerHeight: number;
  navigationItemHeight: number;
  bookCoverMaxWidth: number;
}

/** Spacing for a viewport `height` px high: everything scales with height / 800, held between 0.65 and 1. */
export function resolveViewportSpacing(height: number): ViewportSpacing {
  const scale = Math.min(1, Math.max(0.65, height / 800));
  return {
    scale,
    short: height < 640,
    pagePadding: Math.round(24 * scale),
    sectionGap: Math.round(24 * scale),
    headerHeight: Math.max(48, Math.round(64 * scale)),
    navigationItemHeight: Math.max(44, Math.round(56 * scale)),
    bookCoverMaxWidth: Math.max(96, Math.round(0.3 * height)),
  };
}

/** Bookshelf columns for a width: as many 140 px (180 px) books with 16 px gaps as fit, from 2 to 4. */
export function resolveBookshelfColumns(width: number, compact: boolean): number {
  return Math.min(4, Math.max(2, Math.floor((width + 16) / (16 + (compact ? 140 : 180)))));
}

/** One column more than `resolveBookshelfColumns` on the desktop. */
export function resolveDesktopBookshelfColumns(width: number, compact: boolean): number {
  return resolveBookshelfColumns(width, compact) + 1;
}

function subscribe(listener: () => void): () => void {
  window.addEventListener('resize', listener);
  return () => window.removeEventListener('resize', listener);
}

/** The window's inner height (800 before there is a window). */
export function useWindowHeight(): number {
  return useSyncExternalStore(subscribe, () => window.innerHeight, () => 800);
}

/** The window's inner width (1024 before there is a window). */
export function useWindowWidth(): number {
  return useSyncExternalStore(subscribe, () => window.innerWidth, () => 1024);
}

const cache = new Map<number, ViewportSpacing>();

/** `resolveViewportSpacing` of the window height. */
export function useViewportSpacing(): ViewportSpacing {
  const height = useWindowHeight();
  let spacing = cache.get(height);
  if (!spacing) {
    spacing = resolveViewportSpacing(height);
    cache.set(height, spacing);
  }
  return spacing;
}
