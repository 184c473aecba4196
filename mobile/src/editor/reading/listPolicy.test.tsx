// @vitest-environment happy-dom
import { act, useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { READING_LIST_POLICY, nextMountedRows, rowAt, rowOffsets, windowRows } from './listPolicy';
import { type ListWindow, useListWindow } from './useListWindow';

describe('reading list window', () => {
  it('stands unmeasured rows in at the estimate and finds the row at an offset', () => {
    const offsets = rowOffsets([100, undefined, 50, undefined], 200);
    expect(Array.from(offsets)).toEqual([0, 100, 300, 350, 550]);
    expect([-5, 0, 99, 100, 349, 350, 10_000].map((y) => rowAt(offsets, y))).toEqual([0, 0, 0, 1, 2, 3, 3]);
    expect(rowAt(rowOffsets([], 200), 0)).toBe(-1);
  });

  it.each([
    // Ten view heights above and below a view of 1000 over rows of 100.
    { top: 0, rows: 1000, window: { first: 0, last: 109 } },
    { top: 50_000, rows: 1000, window: { first: 400, last: 609 } },
    { top: 0, rows: 30, window: { first: 0, last: 29 } },
  ])('keeps 21 screens around a view scrolled to $top', ({ top, rows, window }) => {
    expect(windowRows(rowOffsets(Array(rows).fill(100), 100), top, 1000)).toEqual(window);
  });

  it.each([
    { name: 'fills the view first', mounted: [0, 5], target: [0, 109], visible: [0, 9], next: [0, 9] },
    { name: 'then below the view', mounted: [0, 9], target: [0, 109], visible: [0, 9], next: [0, 13] },
    { name: 'drops rows that left the window at once', mounted: [0, 200], target: [100, 300], visible: [150, 160], next: [100, 204] },
    { name: 'starts afresh at a view far from the mounted rows', mounted: [0, 109], target: [400, 609], visible: [500, 509], next: [500, 503] },
    { name: 'starts afresh at a view far below within the window', mounted: [100, 150], target: [100, 300], visible: [200, 209], next: [200, 203] },
    { name: 'grows upwards into a view scrolled up', mounted: [50, 100], target: [0, 90], visible: [45, 54], next: [46, 90] },
    { name: 'stays when the window is filled', mounted: [0, 109], target: [0, 109], visible: [3, 12], next: [0, 109] },
    { name: 'has nothing for no rows', mounted: [0, 5], target: [0, -1], visible: [0, -1], next: [0, -1] },
  ])('$name', ({ mounted, target, visible, next }) => {
    const range = ([first, last]: number[]) => ({ first, last });
    expect(nextMountedRows(range(mounted), range(target), range(visible), READING_LIST_POLICY.batchSize)).toEqual(range(next));
  });
});

describe('list window hook', () => {
  const view = useTestRoot();
  afterEach(() => vi.useRealTimers());

  it('mounts 6 rows, fills the window batch by batch, and follows a far scroll with stand-ins for the rest', () => {
    vi.useFakeTimers();
    const keys = Array.from({ length: 400 }, (_, n) => `reading-${n}`);
    let window!: ListWindow;
    let box!: HTMLDivElement;
    let scrollTop = 0;
    function Probe() {
      const scroller = useRef<HTMLDivElement>(null);
      const rows = useRef<HTMLDivElement>(null);
      window = useListWindow(keys, scroller, rows);
      return (
        <div ref={(element) => {
          if (element === null || element === box) return;
          box = element;
          Object.defineProperty(element, 'clientHeight', { value: 900 });
          Object.defineProperty(element, 'scrollTop', { get: () => scrollTop, set: (value: number) => { scrollTop = value; } });
          scroller.current = element;
        }}><div ref={rows} /></div>
      );
    }
    const mounted = () => [window.mounted.first, window.mounted.last];
    act(() => view.root.render(<Probe />));
    expect(mounted()).toEqual([0, 5]);
    act(() => vi.advanceTimersByTime(READING_LIST_POLICY.batchInterval));
    expect(mounted()).toEqual([0, 9]);
    for (let n = 0; n < 40; n++) act(() => vi.advanceTimersByTime(READING_LIST_POLICY.batchInterval));
    // Rows never measured stand in at 160 px: ten screens of 900 below the view reach row 61.
    expect(mounted()).toEqual([0, 61]);
    expect(window.after).toBe((400 - 62) * 160);

    act(() => window.scrollTo(40_000));
    expect(mounted()).toEqual([250, 253]);
    expect(window.before).toBe(250 * 160);
    for (let n = 0; n < 60; n++) act(() => vi.advanceTimersByTime(READING_LIST_POLICY.batchInterval));
    expect(mounted()).toEqual([193, 311]);
    expect(window.before + window.after).toBe((400 - 119) * 160);
  });
});
