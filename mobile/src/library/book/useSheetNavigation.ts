import { useCallback, useEffect, useRef, useState } from 'react';
import { overlayDuration } from '@/overlay/responsive';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';

/** Which sheet is open. */
export interface SheetNavigation<Sheet> {
  readonly sheet: Sheet | null;
  /** Opens a sheet; with one open, closes it first and opens this one once it has been dismissed. */
  open(sheet: Sheet): void;
  /** Closes the open sheet. */
  close(): void;
}

/** Only one sheet at a time: asking for another closes the current one and opens the next after its exit. */
export function useSheetNavigation<Sheet>(): SheetNavigation<Sheet> {
  const { reduceMotion } = useOptionalLifecycle();
  const [sheet, setSheet] = useState<Sheet | null>(null);
  const next = useRef<Sheet | null>(null);
  const open = useCallback((wanted: Sheet) => {
    setSheet((current) => {
      if (current === null) return wanted;
      next.current = wanted;
      return null;
    });
  }, []);
  const close = useCallback(() => {
    next.current = null;
    setSheet(null);
  }, []);
  useEffect(() => {
    if (sheet !== null || next.current === null) return undefined;
    const timer = setTimeout(() => {
      const queued = next.current;
      next.current = null;
      if (queued !== null) setSheet(queued);
    }, overlayDuration(reduceMotion, 'exit'));
    return () => clearTimeout(timer);
  }, [sheet, reduceMotion]);
  return { sheet, open, close };
}
