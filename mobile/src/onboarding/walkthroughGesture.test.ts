import { describe, expect, it } from 'vitest';
import { isSlideDrag, slideAfterDrag } from './walkthroughGesture';

describe('walkthrough drags', () => {
  it.each<[number, number, boolean]>([
    [24, 0, false], [25, 0, true], [-25, 0, true], [30, 21, true], [28, 20, false], [10, 0, false], [0, 60, false], [-70, -49, true],
  ])('a move of (%d, %d) is a slide drag: %s', (dx, dy, sliding) => {
    expect(isSlideDrag(dx, dy)).toBe(sliding);
  });

  it.each<[number, number, number]>([
    [1, -50, 2], [1, 50, 0], [1, -49, 1], [1, 49, 1], [3, -200, 3], [0, 200, 0], [2, 80, 1],
  ])('released on slide %d after %d points, slide %d shows', (index, dx, next) => {
    expect(slideAfterDrag(index, 4, dx)).toBe(next);
  });
});
