import { useCallback, useEffect, useState } from 'react';
import type { AppPasswordStore } from './appPassword';
import { appPassword } from './stores';

/**
 * The stored PIN length of the app password, read once when the screen mounts; null while unknown. A failed
 * read gives 6, so the writer can still enter a six-digit PIN.
 */
export function useAppPinLength(store: AppPasswordStore = appPassword): 4 | 6 | null {
  const [length, setLength] = useState<4 | 6 | null>(null);
  useEffect(() => {
    let mounted = true;
    store.getPinLength().then((answer) => mounted && setLength(answer), () => mounted && setLength(6));
    return () => {
      mounted = false;
    };
  }, [store]);
  return length;
}

/** Whether an app password exists: read at mount and after every change of the store; null while unknown. */
export function useAppPasswordConfigured(store: AppPasswordStore = appPassword): boolean | null {
  const [configured, setConfigured] = useState<boolean | null>(null);
  useEffect(() => {
    let read = 0;
    const check = () => {
      read += 1;
      const current = read;
      store.exists().then((exists) => current === read && setConfigured(exists), () => undefined);
    };
    check();
    const unsubscribe = store.subscribe(check);
    return () => {
      unsubscribe();
      read += 1;
    };
  }, [store]);
  return configured;
}

/** The wait after too many wrong secrets, as the screens show it. */
export interface AttemptWait {
  /** Until when entries are refused, or null. */
  retryAt: number | null;
  /** Whole seconds left, rounded up (0 when there is no wait). */
  secondsLeft: number;
  /** Starts showing a wait that ends at `retryAt`. */
  show(retryAt: number): void;
}

/**
 * The wait imposed after too many wrong secrets: read when the screen mounts, so it survives a reload, and
 * counted down every second until it ends.
 */
export function useAttemptWait(blockedUntil: () => Promise<number | null>): AttemptWait {
  const [retryAt, setRetryAt] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const show = useCallback((at: number) => {
    setNow(Date.now());
    setRetryAt(at);
  }, []);

  useEffect(() => {
    let mounted = true;
    blockedUntil().then((at) => {
      if (mounted && at !== null) show(at);
    }, () => undefined);
    return () => {
      mounted = false;
    };
  }, [blockedUntil, show]);

  useEffect(() => {
    if (retryAt === null) return undefined;
    const tick = setInterval(() => {
      const time = Date.now();
      setNow(time);
      if (time >= retryAt) setRetryAt(null);
    }, 1000);
    return () => clearInterval(tick);
  }, [retryAt]);

  const secondsLeft = retryAt === null ? 0 : Math.max(0, Math.ceil((retryAt - now) / 1000));
  return { retryAt: secondsLeft > 0 ? retryAt : null, secondsLeft, show };
}

/** "m:ss" of a number of seconds, for the wait message. */
export function formatWait(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}
