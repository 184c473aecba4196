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

const isClosingSheet = (entry: OverlayEntry) => entry.kind === 'bottom-sheet';

// True when every field of `request` already holds in `entry`: such an update changes nothing.
function holdsFields(entry: OverlayEntry, request: OverlayRequest): boolean {
  return (Object.keys(request) as (keyof OverlayRequest)[]).every((field) => Object.is(entry[field], request[field]));
}

function without(queue: readonly OverlayEntry[], id: number): readonly OverlayEntry[] {
  return queue.some((entry) => entry.id === id) ? queue.filter((entry) => entry.id !== id) : queue;
}

/**
 * The overlay queue as a pure function of the queue and one action: notices go to the front,
 * interrupts before the first entry that is not a notice, everything else to the end. A bottom sheet
 * hidden at the front stays, marked closing, until its exit animation finishes. An action that changes
 * nothing returns the same queue, so the provider and the screens that read it do not render again.
 */
export function overlayQueue(queue: readonly OverlayEntry[], action: OverlayQueueAction): readonly OverlayEntry[] {
  switch (action.type) {
    case 'show': {
      const next = [...queue];
      next.splice(insertionIndex(queue, action.entry), 0, action.entry);
      return next;
    }
    case 'update': {
      const index = queue.findIndex((entry) => entry.id === action.id);
      const entry = queue[index];
      if (!entry || entry.closing || holdsFields(entry, action.request)) return queue;
      const next = [...queue];
      next[index] = { ...entry, ...action.request, id: entry.id };
      return next;
    }
    case 'finished':
      return without(queue, action.id);
    case 'hide': {
      const id = action.id ?? queue[0]?.id;
      const front = queue[0];
      if (front !== undefined && front.id === id && isClosingSheet(front)) {
        return front.closing ? queue : [{ ...front, closing: true }, ...queue.slice(1)];
      }
      return id === undefined ? queue : without(queue, id);
    }
    case 'clear': {
      const front = queue[0];
      if (front === undefined) return queue;
      if (!isClosingSheet(front)) return [];
      return front.closing && queue.length === 1 ? queue : [{ ...front, closing: true }];
    }
  }
}
