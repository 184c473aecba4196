import { useCallback, useEffect, useState } from 'react';

/** How the reading list fills in: rows rendered first, rows per batch, the pause between batches, screens kept. */
export const READING_LIST_POLICY = { initialCount: 6, batchSize: 4, batchInterval: 16, windowScreens: 21 } as const;

/** The rows shown after one more batch, or with row `wanted` brought in; never more than there are. */
export function nextRowCount(total: number, count: number, wanted?: number): number {
  return Math.min(total, wanted === undefined ? count + READING_LIST_POLICY.batchSize : Math.max(count, wanted + 1));
}

/**
 * The number of rows of a list of `total` rows to render: the first few at once, then a batch every few
 * milliseconds until all show; `reveal(index)` brings a row in at once, for a jump to a row not shown yet.
 * A new `listKey` starts over.
 */
export function useProgressiveRows(total: number, listKey: string): { count: number; reveal(index: number): void } {
  const [state, setState] = useState<{ key: string; count: number }>({ key: listKey, count: READING_LIST_POLICY.initialCount });
  const current = state.key === listKey ? state : { key: listKey, count: READING_LIST_POLICY.initialCount };
  if (current !== state) setState(current);
  const count = Math.min(total, current.count);
  useEffect(() => {
    if (count >= total) return undefined;
    const timer = setTimeout(() => setState((value) => ({ ...value, count: nextRowCount(total, value.count) })), READING_LIST_POLICY.batchInterval);
    return () => clearTimeout(timer);
  }, [count, total]);
  const reveal = useCallback((index: number) => setState((value) => ({ ...value, count: Math.max(value.count, index + 1) })), []);
  return { count, reveal };
}
