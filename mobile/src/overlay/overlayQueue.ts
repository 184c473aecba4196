import type { OverlayEntry, OverlayRequest } from './overlayRequest';

/** A change of the overlay queue. */
export type OverlayQueueAction =
  | { type: 'show'; entry: OverlayEntry }
  | { type: 'update'; id: number; request: OverlayRequest }
  | { type: 'hide'; id?: number }
  | { type: 'finished'; id: number }
  | { type: 'clear' };

function insertionIndex(queue: readonly OverlayEntry[], entry: OverlayEntry): number {
  if (entry.priority === 'notice') return 0;
  if (entry.priority === 'interrupt') {
    const index = queue.findIndex((queued) => queued.priority !== 'notice');
    return index === -1 ? queue.length : index;
  }
  return queue.length;
}

const isClosingSheet = (entry: OverlayEntry | undefined) => entry?.kind === 'bottom-sheet';

/**
 * The overlay queue as a pure function of the queue and one action: notices go to the front,
 * interrupts before the first entry that is not a notice, everything else to the end. A bottom sheet
 * hidden at the front stays, marked closing, until its exit animation finishes.
 */
export function overlayQueue(queue: readonly OverlayEntry[], action: OverlayQueueAction): OverlayEntry[] {
  switch (action.type) {
    case 'show': {
      const next = [...queue];
      next.splice(insertionIndex(queue, action.entry), 0, action.entry);
      return next;
    }
    case 'update':
      return queue.map((entry) => (entry.id === action.id && !entry.closing ? { ...entry, ...action.request, id: entry.id } : entry));
    case 'finished':
      return queue.filter((entry) => entry.id !== action.id);
    case 'hide': {
      const id = action.id ?? queue[0]?.id;
      if (id === undefined) return [...queue];
      if (queue[0]?.id === id && isClosingSheet(queue[0])) return [{ ...queue[0], closing: true }, ...queue.slice(1)];
      return queue.filter((entry) => entry.id !== id);
    }
    case 'clear':
      return isClosingSheet(queue[0]) ? [{ ...queue[0], closing: true }] : [];
  }
}
