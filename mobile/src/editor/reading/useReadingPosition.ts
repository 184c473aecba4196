import { useCallback, useEffect, useMemo, useRef } from 'react';
import { preferencesStorage } from '@/storage/stores';
import { createReadingPositionStore, readingBodySignature } from './readingPosition';

const store = createReadingPositionStore(preferencesStorage);
/** Wait before a position is saved, in ms. */
export const READING_POSITION_SAVE_DELAY_MS = 800;

/**
 * Restores the stored position of a document whose body is unchanged (once, before the reader touches the view)
 * and saves the position 800 ms after the last record, when leaving, and when the page is hidden.
 */
export function useReadingPosition({ documentId, body, count, restore }: {
  documentId: string;
  body: string;
  count: number;
  restore(index: number, inset: number): void;
}) {
  const signature = useMemo(() => readingBodySignature(body), [body]);
  const state = useRef({ index: 0, inset: 0, ready: false, touched: false });
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const restoreRef = useRef(restore);
  restoreRef.current = restore;
  const save = useCallback(() => {
    clearTimeout(timer.current);
    const current = state.current;
    if (!current.ready || !current.touched) return;
    void store.set({ documentId, signature, index: current.index, inset: current.inset });
  }, [documentId, signature]);
  useEffect(() => {
    if (body === '') return undefined;
    state.current = { index: 0, inset: 0, ready: false, touched: false };
    let live = true;
    store.get(documentId, signature).then((record) => {
      if (!live) return;
      if (record !== undefined && !state.current.touched && record.index < count) restoreRef.current(record.index, record.inset ?? 0);
      state.current.ready = true;
    }, () => {
      if (live) state.current.ready = true;
    });
    const hidden = () => document.visibilityState === 'hidden' && save();
    document.addEventListener('visibilitychange', hidden);
    return () => {
      live = false;
      document.removeEventListener('visibilitychange', hidden);
      save();
    };
  }, [documentId, signature, body, count, save]);
  return {
    markInteraction: useCallback(() => {
      state.current.touched = true;
    }, []),
    record: useCallback((index: number, inset: number) => {
      state.current.index = index;
      state.current.inset = inset;
      clearTimeout(timer.current);
      timer.current = setTimeout(save, READING_POSITION_SAVE_DELAY_MS);
    }, [save]),
  };
}
