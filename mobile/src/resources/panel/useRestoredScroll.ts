import { useCallback, useEffect, useRef } from 'react';

/** At most one scroll report per this many ms. */
export const SCROLL_REPORT_MS = 100;

/**
 * Puts a scroll view back at `restored` once its content has a size (its first size change, or 100 ms
 * after it is ready, whichever comes first) and only then reports its positions, at most every 100 ms.
 */
export function useRestoredScroll(ready: boolean, restored: number | undefined, onScroll: ((top: number) => void) | undefined) {
  const element = useRef<HTMLDivElement | null>(null);
  const applied = useRef(false);
  const last = useRef(0);
  const pending = useRef<ReturnType<typeof setTimeout>>(undefined);
  const report = useRef(onScroll);
  report.current = onScroll;
  const restoredRef = useRef(restored);
  restoredRef.current = restored;

  useEffect(() => {
    applied.current = false;
    if (!ready || !element.current) return undefined;
    const node = element.current;
    const apply = () => {
      if (applied.current) return;
      applied.current = true;
      if (restoredRef.current !== undefined && restoredRef.current > 0) node.scrollTop = restoredRef.current;
    };
    const timer = setTimeout(apply, SCROLL_REPORT_MS);
    const content = node.firstElementChild;
    const observer = typeof ResizeObserver === 'undefined' || !content ? undefined : new ResizeObserver(() => apply());
    if (observer && content) observer.observe(content);
    return () => {
      clearTimeout(timer);
      observer?.disconnect();
    };
  }, [ready]);
  useEffect(() => () => clearTimeout(pending.current), []);

  const handleScroll = useCallback(() => {
    const node = element.current;
    if (!applied.current || !node) return;
    const send = () => {
      last.current = Date.now();
      pending.current = undefined;
      report.current?.(node.scrollTop);
    };
    const wait = SCROLL_REPORT_MS - (Date.now() - last.current);
    if (wait <= 0) send();
    else if (pending.current === undefined) pending.current = setTimeout(send, wait);
  }, []);
  return { ref: element, onScroll: handleScroll };
}
