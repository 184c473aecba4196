import { preferencesStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';

/** Storage key of when the app locks again. */
export const APP_LOCK_TIMING_KEY = 'security.app-lock-timing.v1';
/** Storage key of the minutes in the background before the app locks. */
export const APP_LOCK_DELAY_KEY = 'security.app-lock-delay-minutes.v1';
/** The delays the writer can choose, in minutes. */
export const APP_LOCK_DELAY_OPTIONS = [1, 5, 7, 10] as const;
/** The delay when none of the options is stored. */
export const DEFAULT_APP_LOCK_DELAY_MINUTES = 5;

/** When the app locks again: after a time in the background, or only when it starts. */
export type AppLockTiming = 'on-background' | 'once-per-launch';
/** One of `APP_LOCK_DELAY_OPTIONS`. */
export type AppLockDelayMinutes = (typeof APP_LOCK_DELAY_OPTIONS)[number];

/** "on-background" only when exactly that is stored; anything else is "once-per-launch". */
export function readAppLockTiming(stored: string | null): AppLockTiming {
  return stored === 'on-background' ? 'on-background' : 'once-per-launch';
}

/** The stored delay when it is one of the options, otherwise 5. */
export function readAppLockDelayMinutes(stored: string | null): AppLockDelayMinutes {
  const number = stored === null ? Number.NaN : Number(stored);
  return APP_LOCK_DELAY_OPTIONS.find((option) => option === number) ?? DEFAULT_APP_LOCK_DELAY_MINUTES;
}

/** The lock-timing settings kept in `storage`, read and written without a time limit. */
export function createAppLockTimingSettings(storage: StringStore) {
  return {
    /** The stored timing. */
    getAppLockTiming: async () => readAppLockTiming(await storage.get(APP_LOCK_TIMING_KEY)),
    /** Stores the timing as given. */
    setAppLockTiming: (timing: AppLockTiming) => storage.set(APP_LOCK_TIMING_KEY, timing),
    /** The stored delay in minutes. */
    getAppLockDelayMinutes: async () => readAppLockDelayMinutes(await storage.get(APP_LOCK_DELAY_KEY)),
    /** Stores the delay as a decimal number. */
    setAppLockDelayMinutes: (minutes: number) => storage.set(APP_LOCK_DELAY_KEY, String(minutes)),
  };
}

/** The lock-timing settings of the application. */
export const { getAppLockTiming, setAppLockTiming, getAppLockDelayMinutes, setAppLockDelayMinutes } =
  createAppLockTimingSettings(preferencesStorage);
