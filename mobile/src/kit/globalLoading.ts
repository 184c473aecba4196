import { useEffect, useSyncExternalStore } from 'react';

const tokens = new Set<symbol>();
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((listener) => listener());

/** Holds a loading token until the returned release is called (once; later calls do nothing). */
export function beginGlobalLoading(): () => void {
  const token = Symbol('loading');
  tokens.add(token);
  notify();
  return () => {
    if (tokens.delete(token)) notify();
  };
}

/** Holds a loading token while `flag` is true. */
export function useGlobalLoading(flag: boolean): void {
  useEffect(() => (flag ? beginGlobalLoading() : undefined), [flag]);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** True while any loading token is held. */
export function useHasGlobalLoading(): boolean {
  return useSyncExternalStore(subscribe, () => tokens.size > 0, () => false);
}
