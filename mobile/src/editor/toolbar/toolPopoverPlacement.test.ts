import { describe, expect, it } from 'vitest';
import { toolPopoverPlacement } from './toolPopoverPlacement';

const frame = { left: 0, top: 0, width: 800, height: 600 };
const button = (x: number, y: number) => ({ x, y, width: 44, height: 44 });

describe('toolPopoverPlacement', () => {
  it.each([
    ['below a button near the top, kept 8 from the left edge', button(100, 20), 248, 64, { left: 8, top: 70, width: 248, maxHeight: 518 }],
    ['above a button near the bottom', button(300, 520), 248, 64, { left: 198, top: 450, width: 248, maxHeight: 138 }],
    ['kept 8 from the right edge', button(780, 20), 248, 64, { left: 544, top: 70, width: 248, maxHeight: 518 }],
    ['narrowed to the frame less 16', button(10, 20), 1000, 64, { left: 8, top: 70, width: 784, maxHeight: 518 }],
    ['too tall for either side: pinned inside the frame', button(100, 300), 248, 700, { left: 8, top: 12, width: 248, maxHeight: 576 }],
  ])('%s', (_name, anchor, width, height, expected) => {
    expect(toolPopoverPlacement(anchor, frame, width, height)).toEqual(expected);
  });

  it('measures the anchor from the frame, not the window', () => {
    expect(toolPopoverPlacement(button(100, 120), { left: 50, top: 100, width: 400, height: 300 }, 112, 64))
      .toEqual({ left: 16, top: 70, width: 112, maxHeight: 218 });
  });
});
