/** Name of the window event through which the shell asks the page to save what it holds. */
export const FLUSH_EVENT = 'tavrin-flush';

/** The detail of a flush event: listeners hand it the work the shell must wait for. */
export interface FlushRequestDetail {
  /** Makes the shell wait until `work` has settled before the window closes. */
  waitUntil(work: Promise<unknown>): void;
}

function isFlushRequestDetail(value: unknown): value is FlushRequestDetail {
  return typeof value === 'object' && value !== null && typeof (value as FlushRequestDetail).waitUntil === 'function';
}

/**
 * Runs `handler` whenever the shell asks the page to flush: before a window closes and before the
 * program quits. The shell waits for the handler's promise (a few seconds at most, then the
 * window goes anyway), so a handler saves what the writer typed and nothing slower. A handler that
 * throws or rejects does not keep the window open. Returns a function that unregisters it; with no
 * handler registered the shell is answered at once.
 */
export function onFlushRequest(handler: () => void | Promise<void>): () => void {
  if (typeof window === 'undefined') return () => {};
  const listener = (event: Event) => {
    const detail: unknown = (event as CustomEvent<unknown>).detail;
    const work = Promise.resolve().then(handler);
    if (isFlushRequestDetail(detail)) detail.waitUntil(work);
    else work.catch(() => {});
  };
  window.addEventListener(FLUSH_EVENT, listener);
  return () => window.removeEventListener(FLUSH_EVENT, listener);
}

/**
 * Asks every flush handler of this page to run and resolves once all have settled. The shell's
 * bridge does exactly this; the fake shell and tests use it to play the shell's part.
 */
export function requestFlush(): Promise<void> {
  const pending: Promise<unknown>[] = [];
  const detail: FlushRequestDetail = Object.freeze({ waitUntil: (work: Promise<unknown>) => { pending.push(Promise.resolve(work)); } });
  window.dispatchEvent(new CustomEvent(FLUSH_EVENT, { detail }));
  return Promise.allSettled(pending).then(() => undefined);
}
