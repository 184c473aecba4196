import { describe, expect, it } from 'vitest';
import { fittedFontSize } from './LibraryCodeText';
import { fittedOverviewScale, overviewMinHeight } from './OnboardingScaffold';

describe('onboarding layout metrics', () => {
  it.each<[number, number, number, number]>([
    [56, 300, 600, 56], [56, 600, 600, 56], [56, 600, 300, 28], [56, 600, 450, 42], [56, 1200, 100, 28], [56, 0, 300, 56],
  ])('the code at %d px, %d px wide, in %d px: %d px', (base, natural, available, size) => {
    expect(fittedFontSize(base, natural, available)).toBe(size);
  });

  it.each<[number, number]>([[460, 1], [600, 1], [345, 0.75], [230, 0.5], [100, 0.5]])('an overview fitted into %d px scales by %d', (height, scale) => {
    expect(fittedOverviewScale(height)).toBe(scale);
  });

  it.each<[number, number]>([[500, 320], [700, 392], [900, 480], [1200, 480]])('a window %d px high keeps an overview of at least %d px', (height, least) => {
    expect(overviewMinHeight(height)).toBe(least);
  });
});
