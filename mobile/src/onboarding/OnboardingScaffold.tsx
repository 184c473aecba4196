import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowHeight } from '@/kit/viewportSpacing';
import { KeyboardAwareScrollView } from '@/overlay';
import { OnboardingOverview } from './OnboardingBrand';

// Content widths of the onboarding pages: "2xl", or "6xl" on the wide layout.
const CONTENT_WIDTH = { narrow: 672, wide: 1152 } as const;
// The overview's natural height; a fitted overview scales by the space it gets against this.
const OVERVIEW_HEIGHT = 460;

/** A value held between `low` and `high`. */
export const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The scale of a fitted overview in `height` px: height / 460, held between 0.5 and 1. */
export function fittedOverviewScale(height: number): number {
  return clamp(height / OVERVIEW_HEIGHT, 0.5, 1);
}

/** The least height of an overview that is not fitted: 56 % of the window height, held between 320 and 480. */
export function overviewMinHeight(windowHeight: number): number {
  return clamp(Math.round(windowHeight * 0.56), 320, 480);
}

/** An onboarding page: a vertical gradient behind a scroll area of limited width, and an optional footer below it. */
export function OnboardingScaffold({ wide = false, footer, testId, children }: { wide?: boolean; footer?: ReactNode; testId?: string; children?: ReactNode }) {
  const colors = useThemeColors();
  return (
    <div data-testid={testId} style={{
      flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column',
      background: `linear-gradient(to bottom, ${colors.surfaceContainer} 0%, ${colors.background} 60%, ${colors.background} 100%)`,
    }}>
      <KeyboardAwareScrollView style={{ flex: 1, minHeight: 0, padding: '8px 20px', display: 'flex', flexDirection: 'column' }}>
        <div style={{ width: '100%', maxWidth: wide ? CONTENT_WIDTH.wide : CONTENT_WIDTH.narrow, margin: '0 auto', flex: 1, display: 'flex', flexDirection: 'column' }}>
          {children}
        </div>
      </KeyboardAwareScrollView>
      {footer ? (
        <div style={{ padding: '12px 20px 20px' }}>
          <div style={{ width: '100%', maxWidth: wide ? CONTENT_WIDTH.wide : CONTENT_WIDTH.narrow, margin: '0 auto' }}>{footer}</div>
        </div>
      ) : null}
    </div>
  );
}

/**
 * The overview above a page's content. Fitted to the viewport, the overview takes the room left and
 * scales to it; otherwise it keeps a least height that follows the window.
 */
export function OnboardingPageLayout({ fitted = false, children }: { fitted?: boolean; children?: ReactNode }) {
  const windowHeight = useWindowHeight();
  const area = useRef<HTMLDivElement>(null);
  const [scale, setScale] = useState(1);
  useLayoutEffect(() => {
    const element = area.current;
    if (!fitted || !element) return undefined;
    const measure = () => setScale(fittedOverviewScale(element.clientHeight));
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [fitted]);
  return (
    <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 16 }}>
      <div ref={area} style={fitted
        ? { flex: 1, minHeight: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', overflow: 'hidden' }
        : { minHeight: overviewMinHeight(windowHeight), display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <div style={{ transform: fitted ? `scale(${scale})` : undefined, transformOrigin: 'center' }}>
          <OnboardingOverview />
        </div>
      </div>
      {children}
    </div>
  );
}
