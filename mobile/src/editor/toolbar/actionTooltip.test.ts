import { describe, expect, it } from 'vitest';
import { estimatedButtonCenter, tooltipPlacement } from './actionTooltip';

describe('tooltipPlacement', () => {
  it.each([
    ['a short label is 48 wide, centred over its button', 100, 'OK', 600, { left: 76, width: 48, arrowLeft: 20 }],
    ['width follows the label', 300, 'Strikethrough', 600, { left: 210, width: 180, arrowLeft: 86 }],
    ['never wider than 200', 300, 'x'.repeat(40), 600, { left: 200, width: 200, arrowLeft: 96 }],
    ['never wider than the toolbar allows', 50, 'x'.repeat(40), 120, { left: 4, width: 112, arrowLeft: 42 }],
    ['kept 4 from the left edge, arrow still under the button', 10, 'Heading', 600, { left: 4, width: 108, arrowLeft: 10 }],
    ['kept 4 from the right edge, arrow at most width − 18', 598, 'Heading', 600, { left: 488, width: 108, arrowLeft: 90 }],
  ])('%s', (_case, centerX, label, toolbarWidth, expected) => {
    expect(tooltipPlacement(centerX, 8, label, toolbarWidth)).toEqual({ ...expected, top: -26, height: 28 });
  });

  it('estimates a button centre from its place before it is measured', () => {
    expect(estimatedButtonCenter(2, 1, 48, 8)).toEqual({ x: 128, y: 52 });
  });
});
