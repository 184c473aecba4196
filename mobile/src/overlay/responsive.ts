/** Window widths (px) where the layout changes. */
export const RESPONSIVE_BREAKPOINTS = { medium: 600, expanded: 1024 } as const;
/** From this width dialogs are dialogs rather than bottom sheets. */
export const DESKTOP_SIZE = 1024;
/** Widest content column. */
export const MAX_CONTENT_WIDTH = 1200;
/** Widest reading column. */
export const MAX_READING_WIDTH = 840;

/** The layout mode of a window width. */
export type LayoutMode = 'compact' | 'medium' | 'expanded';

/** "landscape" when wider than high, else "portrait". */
export function resolveOrientation(width: number, height: number): 'landscape' | 'portrait' {
  return width > height ? 'landscape' : 'portrait';
}

/** "expanded" from 1024 px, "medium" from 600 px, else "compact". */
export function resolveLayoutMode(width: number): LayoutMode {
  if (width >= RESPONSIVE_BREAKPOINTS.expanded) return 'expanded';
  if (width >= RESPONSIVE_BREAKPOINTS.medium) return 'medium';
  return 'compact';
}

/** Width of the navigation rail: 0 unless expanded, else 18.3 % of the width held between 224 and 304 px. */
export function navigationWidth(mode: LayoutMode, width: number): number {
  if (mode !== 'expanded') return 0;
  return Math.round(Math.min(304, Math.max(224, 0.183 * width)));
}

/** Grid columns: 3 from 960 px, 2 from 560 px, else 1. */
export function resolveGridColumns(width: number): number {
  if (width >= 960) return 3;
  if (width >= 560) return 2;
  return 1;
}

/** The writing assistant shows inline from 1200 px. */
export function shouldShowInlineAI(width: number): boolean {
  return width >= 1200;
}

/** The layout of a window width less an inset. */
export interface ResponsiveMetrics {
  availableWidth: number;
  mode: LayoutMode;
  railWidth: number;
  contentWidth: number;
  gridColumns: number;
}

/** Layout metrics of a window `width` less `inset`. */
export function resolveResponsiveMetrics(width: number, inset = 0): ResponsiveMetrics {
  const availableWidth = Math.max(0, width - inset);
  const mode = resolveLayoutMode(availableWidth);
  const railWidth = navigationWidth(mode, availableWidth);
  const contentWidth = Math.max(0, availableWidth - railWidth);
  return { availableWidth, mode, railWidth, contentWidth, gridColumns: resolveGridColumns(contentWidth) };
}

/** Overlay animation length: 0 with reduced motion, else 300 ms in and 220 ms out. */
export function overlayDuration(reduceMotion: boolean, phase: 'enter' | 'exit'): number {
  if (reduceMotion) return 0;
  return phase === 'enter' ? 300 : 220;
}
