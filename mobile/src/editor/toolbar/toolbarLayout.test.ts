import { describe, expect, it } from 'vitest';
import { DESKTOP_TOOLS, MOBILE_TOOL_ROWS, mobileToolWidth } from './toolbarLayout';

describe('writing toolbar layout', () => {
  it('puts every desktop tool once in the two narrow rows, eight in the first', () => {
    expect(MOBILE_TOOL_ROWS[0]).toHaveLength(8);
    expect([...MOBILE_TOOL_ROWS.flat()].sort()).toEqual([...DESKTOP_TOOLS].sort());
  });

  it.each([
    { row: 400, window: 1000, width: 50 },
    { row: null, window: 360, width: 40 },
    { row: 0, window: 360, width: 40 },
    { row: null, window: 40, width: 1 },
    { row: null, window: 20, width: 1 },
  ])('row $row in a window $window wide gives $width px buttons', ({ row, window, width }) => {
    expect(mobileToolWidth(row, window)).toBe(width);
  });
});
