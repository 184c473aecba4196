import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { READING_LIST_POLICY, type RowRange, nextMountedRows, rowAt, rowOffsets, sameRows, visibleRows, windowRows } from './listPolicy';

// Rows never measured stand in at the average of those that were; before any was, at this.
const FIRST_ESTIMATE = 160;

/** The mounted rows of a long list, stand-in heights for the rest, and a scroll that holds still while rows settle. */
export interface ListWindow {
  mounted: RowRange;
  /** Heights standing in for the rows above and below the mounted ones. */
  before: number;
  after: number;
  /** The ref of the row with this key: measures it while mounted. */
  measure(key: string): (element: HTMLElement | null) => void;
  /** Call on every scroll of the list. */
  onScroll(): void;
  /** Scrolls the list, keeping the row then in view in place while rows around it settle. */
  scrollTo(top: number): void;
  /** The row at an offset of the list (0 above the first), its top, and its measured height if it has one. */
  rowAt(offset: number): number;
  rowTop(index: number): number;
  measuredHeight(index: number): number | undefined;
  averageHeight: number;
}

/**
 * Windowing for the reading list: keeps the rows within the policy's screens of the view mounted (filling in
 * batch by batch) and the rest as stand-ins at their measured heights. The rows container sits inside the
 * scroller, which must be the rows' offset parent.
 */
export function useListWindow(
  keys: readonly string[], scroller: RefObject<HTMLElement | null>, container: RefObject<HTMLElement | null>, onMeasured?: (key: string) => void,
): ListWindow {
  const measuredListener = useRef(onMeasured);
  measuredListener.current = onMeasured;
  const heights = useRef(new Map<string, number>());
  const [version, setVersion] = useState(0);
  const initial = (): RowRange => ({ first: 0, last: Math.min(keys.length, READING_LIST_POLICY.initialCount) - 1 });
  const [state, setState] = useState<{ keys: readonly string[]; mounted: RowRange }>(() => ({ keys, mounted: initial() }));
  let mounted = state.mounted;
  if (state.keys !== keys) {
    // Another body: its rows are measured afresh.
    heights.current.clear();
    mounted = initial();
    setState({ keys, mounted });
  }
  const { offsets, average } = useMemo(() => {
    let sum = 0;
    let count = 0;
    const known = keys.map((key) => {
      const height = heights.current.get(key);
      if (height !== undefined) {
        sum += height;
        count += 1;
      }
      return height;
    });
    const estimate = count === 0 ? FIRST_ESTIMATE : sum / count;
    return { offsets: rowOffsets(known, estimate), average: estimate };
    // Heights live in a ref; `version` says when they changed.
  }, [keys, version]);

  const live = useRef({ keys, offsets, mounted });
  live.current = { keys, offsets, mounted };
  const elements = useRef(new Map<string, HTMLElement>());
  const anchor = useRef<{ element: HTMLElement; top: number } | undefined>(undefined);

  const rowsTop = useCallback(() => container.current?.offsetTop ?? 0, [container]);
  const recordAnchor = useCallback(() => {
    const box = scroller.current;
    anchor.current = undefined;
    if (!box) return;
    const { keys: rowKeys, offsets: rowTops } = live.current;
    const index = rowAt(rowTops, box.scrollTop - rowsTop());
    const element = index < 0 ? undefined : elements.current.get(rowKeys[index]);
    if (element) anchor.current = { element, top: element.getBoundingClientRect().top - box.getBoundingClientRect().top };
  }, [scroller, rowsTop]);
  // Rows measured or mounted above the view would push it; the row in view is kept where it stood.
  const holdAnchor = useCallback(() => {
    const box = scroller.current;
    const held = anchor.current;
    if (!box || !held || !held.element.isConnected) return;
    const shift = held.element.getBoundingClientRect().top - box.getBoundingClientRect().top - held.top;
    if (Math.abs(shift) >= 1) box.scrollTop += shift;
  }, [scroller]);

  const step = useCallback(() => {
    const box = scroller.current;
    if (!box) return;
    const { offsets: rowTops, mounted: current } = live.current;
    const top = box.scrollTop - rowsTop();
    const next = nextMountedRows(current, windowRows(rowTops, top, box.clientHeight), visibleRows(rowTops, top, box.clientHeight));
    if (!sameRows(next, current)) {
      live.current.mounted = next;
      setState((value) => (value.keys === live.current.keys ? { ...value, mounted: next } : value));
    }
  }, [scroller, rowsTop]);

  // Batches every few milliseconds until the window is filled; scrolling steps at once.
  const [shown, setShown] = useState(0);
  useEffect(() => {
    const timer = setTimeout(step, READING_LIST_POLICY.batchInterval);
    return () => clearTimeout(timer);
  }, [step, mounted, offsets, shown]);
  useLayoutEffect(holdAnchor);

  const lastWidth = useRef<number | undefined>(undefined);
  const observer = useMemo(() => (typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver((entries) => {
    let changed = false;
    let width: number | undefined;
    for (const entry of entries) {
      const element = entry.target as HTMLElement;
      if (element === scroller.current) {
        width = entry.contentRect.width;
        continue;
      }
      const key = element.dataset.measureKey;
      const height = element.getBoundingClientRect().height;
      if (key === undefined || height <= 0 || Math.abs((heights.current.get(key) ?? -1) - height) < 0.5) continue;
      heights.current.set(key, height);
      measuredListener.current?.(key);
      changed = true;
    }
    if (width !== undefined && width !== lastWidth.current) {
      // Other widths wrap the text differently: heights of rows not in view are guesses again.
      if (lastWidth.current !== undefined) {
        for (const key of heights.current.keys()) if (!elements.current.has(key)) heights.current.delete(key);
        changed = true;
      }
      lastWidth.current = width;
    }
    holdAnchor();
    if (changed) setVersion((value) => value + 1);
  })), [scroller, holdAnchor]);
  // The scroller comes and goes with the document and the vertical preview: its width is followed wherever it is.
  const observed = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const box = scroller.current;
    if (box === observed.current || !observer) return;
    if (observed.current) observer.unobserve(observed.current);
    if (box) observer.observe(box);
    observed.current = box;
    lastWidth.current = undefined;
    // A scroller shown again (after the vertical preview, say) starts at its top: the next batch follows it there.
    if (box) setShown((value) => value + 1);
  });

  const refs = useRef(new Map<string, (element: HTMLElement | null) => void>());
  const measure = useCallback((key: string) => {
    let ref = refs.current.get(key);
    if (ref === undefined) {
      ref = (element: HTMLElement | null) => {
        const previous = elements.current.get(key);
        if (previous) observer?.unobserve(previous);
        if (element) {
          element.dataset.measureKey = key;
          elements.current.set(key, element);
          observer?.observe(element);
        } else {
          elements.current.delete(key);
        }
      };
      refs.current.set(key, ref);
    }
    return ref;
  }, [observer]);

  const count = keys.length;
  const first = Math.max(0, mounted.first);
  const last = Math.min(count - 1, mounted.last);
  return {
    mounted: { first, last },
    before: last < first ? 0 : offsets[first],
    after: last < first ? offsets[count] : offsets[count] - offsets[last + 1],
    measure,
    onScroll: useCallback(() => {
      recordAnchor();
      step();
    }, [recordAnchor, step]),
    scrollTo: useCallback((top: number) => {
      const box = scroller.current;
      if (!box) return;
      box.scrollTop = top;
      recordAnchor();
      step();
    }, [scroller, recordAnchor, step]),
    rowAt: useCallback((offset: number) => rowAt(live.current.offsets, offset - rowsTop()), [rowsTop]),
    rowTop: useCallback((index: number) => rowsTop() + (live.current.offsets[index] ?? 0), [rowsTop]),
    measuredHeight: useCallback((index: number) => heights.current.get(live.current.keys[index] ?? ''), []),
    averageHeight: average,
  };
}
