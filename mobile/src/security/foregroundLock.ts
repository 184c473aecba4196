import type { AppLockTiming } from './appLockTiming';

const MINUTE_MS = 60_000;

/** What the foreground lock reads and does. */
export interface ForegroundLockDependencies {
  /** Locks the app (clears the page's unlock). */
  lockApp(): void;
  /** Locks every unlocked book. */
  lockBooks(): void;
  /** The lock timing and delay, read through the security guard. */
  readSettings(): Promise<{ timing: AppLockTiming; delayMinutes: number }>;
  now?: () => number;
}

/** Locks books whenever the app leaves the foreground, and the app after the chosen time away. */
export interface ForegroundLock {
  /** Runs on every change of the foreground state; it ends the run of the previous change. */
  change(foreground: boolean): void;
  /** Ends the current run: its pending reads no longer act and its timer is cleared. */
  dispose(): void;
}

/**
 * The lock timing of the app: on leaving the foreground every book locks at once and, with "on-background",
 * a timer locks the app after the delay; on return the app locks when it was away at least the delay. A
 * failed read of the settings locks the app at once, so a broken store never keeps it open.
 */
export function createForegroundLock({ lockApp, lockBooks, readSettings, now = Date.now }: ForegroundLockDependencies): ForegroundLock {
  let departedAt: number | null = null;
  let run = { current: false };
  let timer: ReturnType<typeof setTimeout> | null = null;

  const endRun = () => {
    run.current = false;
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  return {
    change(foreground) {
      endRun();
      const current = { current: true };
      run = current;
      const lockOnFailure = () => {
        if (current.current) lockApp();
      };
      if (!foreground) {
        departedAt = now();
        lockBooks();
        readSettings().then(({ timing, delayMinutes }) => {
          if (!current.current || timing !== 'on-background') return;
          timer = setTimeout(() => {
            timer = null;
            lockApp();
          }, delayMinutes * MINUTE_MS);
        }, lockOnFailure);
        return;
      }
      if (departedAt === null) return;
      const away = now() - departedAt;
      departedAt = null;
      readSettings().then(({ timing, delayMinutes }) => {
        if (current.current && timing === 'on-background' && away >= delayMinutes * MINUTE_MS) lockApp();
      }, lockOnFailure);
    },
    dispose: endRun,
  };
}
