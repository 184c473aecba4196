import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import {
  DESKTOP_SIZE, MAX_CONTENT_WIDTH, MAX_READING_WIDTH, resolveOrientation, resolveResponsiveMetrics, shouldShowInlineAI, type LayoutMode,
} from '@/overlay';

/** The layout of the whole tree for the current window. */
export interface ResponsiveLayout {
  viewportWidth: number;
  viewportHeight: number;
  availableWidth: number;
  mode: LayoutMode;
  railWidth: number;
  contentWidth: number;
  gridColumns: number;
  orientation: 'landscape' | 'portrait';
  maxContentWidth: number;
  maxReadingWidth: number;
  usesNavigationRail: boolean;
  showsInlineAI: boolean;
}

/** The layout of a window of this size; the desktop page has no safe-area insets. */
export function resolveResponsiveLayout(width: number, height: number, insets = { left: 0, right: 0 }): ResponsiveLayout {
  const metrics = resolveResponsiveMetrics(width, insets.left + insets.right);
  return {
    viewportWidth: width,
    viewportHeight: height,
    ...metrics,
    orientation: resolveOrientation(width, height),
    maxContentWidth: Math.min(metrics.contentWidth, MAX_CONTENT_WIDTH),
    maxReadingWidth: Math.min(metrics.contentWidth, MAX_READING_WIDTH),
    usesNavigationRail: metrics.mode === 'expanded',
    showsInlineAI: shouldShowInlineAI(metrics.contentWidth),
  };
}

const ResponsiveLayoutContext = createContext<ResponsiveLayout | null>(null);
const readWindow = () => resolveResponsiveLayout(window.innerWidth, window.innerHeight);

/** Supplies the responsive layout, recomputed when the window is resized. */
export function ResponsiveLayoutProvider({ children }: { children: ReactNode }) {
  const [layout, setLayout] = useState(readWindow);
  useEffect(() => {
    const update = () => setLayout(readWindow());
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, []);
  return <ResponsiveLayoutContext.Provider value={layout}>{children}</ResponsiveLayoutContext.Provider>;
}

/** The current responsive layout; throws outside its provider. */
export function useResponsiveLayout(): ResponsiveLayout {
  const layout = useContext(ResponsiveLayoutContext);
  if (!layout) throw new Error('useResponsiveLayout must be used inside ResponsiveLayoutProvider');
  return layout;
}

/** Another name of `useResponsiveLayout`. */
export const useAppViewport = useResponsiveLayout;

/** True from a viewport width of 1024. */
export function useDesktopLayout(): boolean {
  return useResponsiveLayout().viewportWidth >= DESKTOP_SIZE;
}
