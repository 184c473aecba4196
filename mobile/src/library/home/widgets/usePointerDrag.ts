import { useCallback, useEffect, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { followPointer } from '../../followPointer';

/** What a drag reports: how far the pointer travelled from where it went down, and where it is. */
export interface DragPoint {
  readonly dx: number;
  readonly dy: number;
  readonly clientX: number;
  readonly clientY: number;
}

/** The callbacks of a pointer drag. */
export interface PointerDragHandlers {
  onStart?(point: DragPoint): void;
  onMove(point: DragPoint): void;
  /** The pointer was released; `point` is the last position. */
  onDrop(point: DragPoint): void;
  /** Escape, a cancelled pointer or losing focus abandoned the drag. */
  onCancel(): void;
}

/**
 * A drag that starts when a pointer goes down on the handle and follows it on the window until release;
 * Escape, a cancelled pointer or the window losing focus abandon it.
 */
export function usePointerDrag(handlers: PointerDragHandlers): (event: ReactPointerEvent) => void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);
  return useCallback((event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    stop.current?.();
    const startX = event.clientX;
    const startY = event.clientY;
    let last: DragPoint = { dx: 0, dy: 0, clientX: startX, clientY: startY };
    const point = (moved: PointerEvent): DragPoint => ({ dx: moved.clientX - startX, dy: moved.clientY - startY, clientX: moved.clientX, clientY: moved.clientY });
    const move = (moved: PointerEvent) => {
      last = point(moved);
      latest.current.onMove(last);
    };
    const up = (released: PointerEvent) => {
      last = point(released);
      end();
      latest.current.onDrop(last);
    };
    const cancel = () => {
      end();
      latest.current.onCancel();
    };
    const end = () => {
      stopFollowing();
      stop.current = null;
    };
    const stopFollowing = followPointer({ move, release: up, abandon: cancel });
    stop.current = end;
    latest.current.onStart?.(last);
  }, []);
}
