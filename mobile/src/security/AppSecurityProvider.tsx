import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLifecycle } from '@/lifecycle/Lifecycle';
import type { AppPasswordStore } from './appPassword';
import { getAppLockDelayMinutes, getAppLockTiming } from './appLockTiming';
import type { BookPasswordStore } from './bookPassword';
import { checkSecurityAccess } from './checkSecurityAccess';
import { createForegroundLock, type ForegroundLockDependencies } from './foregroundLock';
import { appPassword, bookPassword } from './stores';

/** The app lock's answer for every screen. */
export type AppSecurityStatus = 'loading' | 'unlocked' | 'locked' | 'disabled' | 'failed';

/** What `useAppSecurity` gives: the status and a function that starts a new check. */
export interface AppSecurityContextValue {
  status: AppSecurityStatus;
  refresh: () => void;
}

/** The app lock state shared with the screens; empty outside a provider. */
export const AppSecurityContext = createContext<AppSecurityContextValue | null>(null);

const readLockSettings = () => checkSecurityAccess(
  Promise.all([getAppLockTiming(), getAppLockDelayMinutes()]).then(([timing, delayMinutes]) => ({ timing, delayMinutes })),
);

/** Props of `AppSecurityProvider`; the stores and the settings read default to the application's. */
export interface AppSecurityProviderProps {
  children?: ReactNode;
  store?: AppPasswordStore;
  books?: BookPasswordStore;
  readSettings?: ForegroundLockDependencies['readSettings'];
}

/**
 * Keeps the app lock status current (on mount and after every change of the app password store), locks every
 * book when the app leaves the foreground and locks the app again after the chosen time away.
 */
export function AppSecurityProvider({ children, store = appPassword, books = bookPassword, readSettings = readLockSettings }: AppSecurityProviderProps) {
  const { isForeground } = useLifecycle();
  const [status, setStatus] = useState<AppSecurityStatus>('loading');
  const latestCheck = useRef(0);

  const refresh = useCallback(() => {
    latestCheck.current += 1;
    const check = latestCheck.current;
    // A verified password surely exists: a locked status turns unlocked at once, so that the library screens
    // do not send the writer back to the unlock route while the check runs.
    if (store.isUnlocked()) setStatus((current) => (current === 'locked' ? 'unlocked' : current));
    else setStatus('loading');
    checkSecurityAccess(store.exists()).then(
      (exists) => {
        if (check === latestCheck.current) setStatus(!exists ? 'disabled' : store.isUnlocked() ? 'unlocked' : 'locked');
      },
      () => {
        if (check === latestCheck.current) setStatus('failed');
      },
    );
  }, [store]);

  useEffect(() => {
    refresh();
    const unsubscribe = store.subscribe(refresh);
    return () => {
      unsubscribe();
      latestCheck.current += 1; // answers of checks still running are dropped
    };
  }, [store, refresh]);

  const foregroundLock = useMemo(
    () => createForegroundLock({ lockApp: () => store.lock(), lockBooks: () => books.lockAll(), readSettings }),
    [store, books, readSettings],
  );
  useEffect(() => {
    foregroundLock.change(isForeground);
  }, [foregroundLock, isForeground]);
  useEffect(() => () => foregroundLock.dispose(), [foregroundLock]);

  const value = useMemo(() => ({ status, refresh }), [status, refresh]);
  return <AppSecurityContext.Provider value={value}>{children}</AppSecurityContext.Provider>;
}

/** The status and `refresh` of the nearest `AppSecurityProvider`. */
export function useAppSecurity(): AppSecurityContextValue {
  const value = useContext(AppSecurityContext);
  if (!value) throw new Error('useAppSecurity must be used inside AppSecurityProvider');
  return value;
}
