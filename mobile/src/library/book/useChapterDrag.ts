import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { followPointer } from '../followPointer';
import { DRAG_AUTO_SCROLL, LONG_PRESS_MS, PRESS_SLOP, TAP_AFTER_DRAG_MS, dragTargetIndex } from './chapterDrag';

/** A card being dragged: where it started, how far it moved, and where it would land. */
export interface ChapterDragState {
  readonly index: number;
  readonly offset: number;
  readonly target: number;
}

/** What the book screen's list needs of the chapter drag. */
export interface ChapterDrag {
  readonly state: ChapterDragState | null;
  /** Starts the long-press watch on a card's pointer. */
  press(index: number, event: ReactPointerEvent): void;
  /** Registers a card's element, so its height is known. */
  measure(index: number, element: HTMLElement | null): void;
  /** False for a short while after a drag, so the release is no tap. */
  tapAllowed(): boolean;
}

/**
 * Dragging cards of a list after a long press of 350 ms (moving more than 8 px before that cancels);
 * the list scrolls by 12 px every 32 ms near its edges; Escape, a cancelled pointer or losing focus
 * abandon; releasing on another index calls `onMove`.
 */
export function useChapterDrag(enabled: boolean, count: number, onMove: (from: number, to: number) => void, scroller: () => HTMLElement | null): ChapterDrag {
  const [state, setState] = useState<ChapterDragState | null>(null);
  const heights = useRef<(number | undefined)[]>([]);
  const elements = useRef(new Map<number, HTMLElement>());
  const blockedUntil = useRef(0);
  const cleanup = useRef<(() => void) | null>(null);
  const latestMove = useRef(onMove);
  latestMove.current = onMove;
  useEffect(() => () => cleanup.current?.(), []);
  useEffect(() => {
    if (!enabled) cleanup.current?.();
  }, [enabled]);

  const press = useCallback((index: number, event: ReactPointerEvent) => {
    if (!enabled || event.button !== 0) return;
    cleanup.current?.();
    const startX = event.clientX;
    const startY = event.clientY;
    const scrollStart = scroller()?.scrollTop ?? 0;
    let lifted = false;
    let pointerY = startY;
    let current: ChapterDragState | null = null;
    let scrollTimer: ReturnType<typeof setInterval> | undefined;
    const sizes = () => Array.from({ length: count }, (_, i) => elements.current.get(i)?.getBoundingClientRect().height ?? heights.current[i]);
    const update = () => {
      const offset = pointerY - startY + ((scroller()?.scrollTop ?? 0) - scrollStart);
      current = { index, offset, target: dragTargetIndex(index, offset, sizes()) };
      setState(current);
    };
    const autoScroll = () => {
      clearInterval(scrollTimer);
      const element = scroller();
      if (!element) return;
      const rect = element.getBoundingClientRect();
      const direction = pointerY < rect.top + DRAG_AUTO_SCROLL.edge ? -1 : pointerY > rect.bottom - DRAG_AUTO_SCROLL.edge ? 1 : 0;
      if (direction === 0) return;
      scrollTimer = setInterval(() => {
        element.scrollTop += direction * DRAG_AUTO_SCROLL.step;
        update();
      }, DRAG_AUTO_SCROLL.periodMs);
    };
    const timer = setTimeout(() => {
      lifted = true;
      update();
    }, LONG_PRESS_MS);
    const move = (moved: PointerEvent) => {
      pointerY = moved.clientY;
      if (!lifted) {
        if (Math.hypot(moved.clientX - startX, moved.clientY - startY) > PRESS_SLOP) end();
        return;
      }
      moved.preventDefault();
      update();
      autoScroll();
    };
    const up = () => {
      const dropped = lifted ? current : null;
      end();
      if (dropped === null) return;
      blockedUntil.current = Date.now() + TAP_AFTER_DRAG_MS;
      if (dropped.target !== dropped.index) latestMove.current(dropped.index, dropped.target);
    };
    const end = () => {
      clearTimeout(timer);
      clearInterval(scrollTimer);
      stopFollowing();
      if (lifted) blockedUntil.current = Date.now() + TAP_AFTER_DRAG_MS;
      cleanup.current = null;
      setState(null);
    };
    const stopFollowing = followPointer({ move, release: up, abandon: end });
    cleanup.current = end;
  }, [enabled, count, scroller]);

  const measure = useCallback((index: number, element: HTMLElement | null) => {
    if (element) {
      elements.current.set(index, element);
      heights.current[index] = element.getBoundingClientRect().height || undefined;
    } else {
      elements.current.delete(index);
    }
  }, []);

  const tapAllowed = useCallback(() => Date.now() >= blockedUntil.current, []);
  return { state, press, measure, tapAllowed };
}
