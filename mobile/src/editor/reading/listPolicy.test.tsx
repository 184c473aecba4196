// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { READING_LIST_POLICY, nextRowCount, useProgressiveRows } from './listPolicy';

describe('reading list policy', () => {
  it.each([
    { total: 40, count: 6, wanted: undefined, next: 10 },
    { total: 12, count: 10, wanted: undefined, next: 12 },
    // A jump to row 30 brings rows up to it in at once; batches go on from there.
    { total: 40, count: 10, wanted: 30, next: 31 },
    { total: 40, count: 34, wanted: 30, next: 34 },
    { total: 40, count: 6, wanted: 99, next: 40 },
    { total: 0, count: 6, wanted: undefined, next: 0 },
  ])('$total rows, $count shown, row $wanted wanted: $next', ({ total, count, wanted, next }) => {
    expect(nextRowCount(total, count, wanted)).toBe(next);
  });
});

describe('progressive rows', () => {
  const view = useTestRoot();
  afterEach(() => vi.useRealTimers());

  it('fills in batch by batch, brings a wanted row in at once, and starts over for another list', () => {
    vi.useFakeTimers();
    const seen: { count: number; reveal(index: number): void }[] = [];
    function Probe({ total, listKey }: { total: number; listKey: string }) {
      seen.push(useProgressiveRows(total, listKey));
      return null;
    }
    const last = () => seen[seen.length - 1]!;
    act(() => view.root.render(<Probe total={40} listKey="a" />));
    expect(last().count).toBe(6);
    act(() => vi.advanceTimersByTime(READING_LIST_POLICY.batchInterval));
    expect(last().count).toBe(10);
    act(() => last().reveal(30));
    expect(last().count).toBe(31);
    for (let batch = 0; batch < 3; batch++) act(() => vi.advanceTimersByTime(READING_LIST_POLICY.batchInterval));
    expect(last().count).toBe(40);
    act(() => view.root.render(<Probe total={12} listKey="b" />));
    expect(last().count).toBe(6);
  });
});
