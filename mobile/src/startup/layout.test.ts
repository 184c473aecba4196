import { describe, expect, it } from 'vitest';
import { msUntilNextMinute } from '@/lifecycle/appClock';
import { queryCacheFigures } from './ResourceDiagnosticsMonitor';
import { resolveResponsiveLayout } from '@/layout/responsiveLayout';

describe('resolveResponsiveLayout', () => {
  it.each([
    [1023, 'medium', 0, false],
    [1024, 'expanded', 224, true],
    [1440, 'expanded', 264, true],
    [2000, 'expanded', 304, true],
    [720, 'medium', 0, false],
    [599, 'compact', 0, false],
  ] as const)('at %d px: %s, rail %d', (width, mode, rail, usesRail) => {
    const layout = resolveResponsiveLayout(width, 800);
    expect(layout).toMatchObject({ mode, railWidth: rail, usesNavigationRail: usesRail, contentWidth: width - rail });
  });

  it('caps content and reading widths and decides the inline assistant by content width', () => {
    const wide = resolveResponsiveLayout(2000, 1000);
    expect(wide).toMatchObject({ maxContentWidth: 1200, maxReadingWidth: 840, showsInlineAI: true, gridColumns: 3, orientation: 'landscape' });
    expect(resolveResponsiveLayout(1400, 1500)).toMatchObject({ showsInlineAI: false, orientation: 'portrait' });
  });
});

describe('queryCacheFigures', () => {
  const query = (key: unknown[], observers: number, fetching = false) => ({
    queryKey: key, getObserversCount: () => observers, isActive: () => observers > 0,
    state: { fetchStatus: fetching ? 'fetching' : 'idle' },
  }) as unknown as Parameters<typeof queryCacheFigures>[0][number];

  it('groups by the first key element and puts everything else under "other"', () => {
    const figures = queryCacheFigures([query(['home', 'cloudkit', 3], 2, true), query(['home'], 0), query([{ home: 1 }], 1), query(['trash'], 0)]);
    expect(figures.home).toEqual({ entries: 2, observers: 2, active: 1, fetching: 1 });
    expect(figures.other).toEqual({ entries: 2, observers: 1, active: 1, fetching: 0 });
    expect(figures.reading.entries).toBe(0);
  });
});

it('the app clock wakes at the next whole minute', () => {
  expect(msUntilNextMinute(120_000)).toBe(60_000);
  expect(msUntilNextMinute(125_500)).toBe(54_500);
});
