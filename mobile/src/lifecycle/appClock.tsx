import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { useLifecycle } from './Lifecycle';

const MINUTE_MS = 60_000;
const AppClockContext = createContext<Date>(new Date(0));

/** Milliseconds from `now` to the next whole minute. */
export function msUntilNextMinute(now: number): number {
  return MINUTE_MS - (now % MINUTE_MS);
}

/** The current minute: set on entering the foreground, at the next whole minute and every minute after; stopped in the background. */
export function AppClockProvider({ children }: { children: ReactNode }) {
  const { isForeground } = useLifecycle();
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    if (!isForeground) return;
    setNow(new Date());
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      setNow(new Date());
      interval = setInterval(() => setNow(new Date()), MINUTE_MS);
    }, msUntilNextMinute(Date.now()));
    return () => {
      clearTimeout(first);
      clearInterval(interval);
    };
  }, [isForeground]);
  return <AppClockContext.Provider value={now}>{children}</AppClockContext.Provider>;
}

/** The current minute as a date. */
export function useAppClock(): Date {
  return useContext(AppClockContext);
}
