/** The time a lease controller works with: the current time, cancellable sleeps and a repeating timer. */
export interface LeaseClock {
  now(): number;
  /** Resolves after `milliseconds`; rejects with the signal's reason (clearing its timer) when aborted first. */
  sleep(milliseconds: number, signal?: AbortSignal): Promise<void>;
  startInterval(tick: () => void, milliseconds: number): unknown;
  stopInterval(handle: unknown): void;
}

/** The reason of an aborted signal, or an "AbortError" when it gave none. */
export function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted', 'AbortError');
}

/** The page's timers. */
export const systemLeaseClock: LeaseClock = {
  now: () => Date.now(),
  sleep: (milliseconds, signal) =>
    new Promise<void>((resolve, reject) => {
      if (signal?.aborted) {
        reject(abortReason(signal));
        return;
      }
      const onAbort = () => {
        clearTimeout(timer);
        reject(abortReason(signal!));
      };
      const timer = setTimeout(() => {
        signal?.removeEventListener('abort', onAbort);
        resolve();
      }, milliseconds);
      signal?.addEventListener('abort', onAbort, { once: true });
    }),
  startInterval: (tick, milliseconds) => setInterval(tick, milliseconds),
  stopInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

/**
 * Settles like `operation`, or rejects with the signal's reason as soon as it is aborted; an operation
 * that ignores the signal is then left to finish unobserved.
 */
export function abortable<T>(operation: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) {
    operation.catch(() => {});
    return Promise.reject(abortReason(signal));
  }
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener('abort', onAbort, { once: true });
    operation.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
  });
}

/**
 * A signal that aborts when `outer` does, or with `expired()` once `milliseconds` have passed on the
 * clock; `dispose` stops both (and aborts the signal, so nothing waits on it any longer).
 */
export function deadlineSignal(
  clock: LeaseClock,
  milliseconds: number,
  expired: () => unknown,
  outer?: AbortSignal,
): { signal: AbortSignal; dispose(): void } {
  const controller = new AbortController();
  const onOuterAbort = () => controller.abort(abortReason(outer!));
  if (outer?.aborted) onOuterAbort();
  else outer?.addEventListener('abort', onOuterAbort, { once: true });
  clock.sleep(milliseconds, controller.signal).then(() => controller.abort(expired()), () => {});
  return {
    signal: controller.signal,
    dispose() {
      outer?.removeEventListener('abort', onOuterAbort);
      if (!controller.signal.aborted) controller.abort(new DOMException('The wait is over', 'AbortError'));
    },
  };
}
