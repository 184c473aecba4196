import { withOperationLock } from '@/storage/operationLock';
import type { StringStore } from '@/storage/stringStore';
import { checkSecurityAccess } from './checkSecurityAccess';

/** Wrong secrets allowed in a row before a wait is imposed. */
export const FREE_ATTEMPTS = 5;
/** The wait after the fifth wrong secret in a row; it doubles with each further one. */
export const FIRST_WAIT_MS = 30_000;
/** The longest wait. */
export const LONGEST_WAIT_MS = 60 * 60_000;
/** Storage key prefix of the attempt counts, followed by the scope ("app", "book.<id>"). */
export const ATTEMPTS_KEY_PREFIX = 'security.unlock-attempts.v1.';

/** Message and code of the error a secret entered during a wait fails with. */
export const SECURITY_ATTEMPTS_LIMITED = 'SECURITY_ATTEMPTS_LIMITED';

/** A secret was refused unchecked because too many wrong ones came before it; `retryAt` says until when. */
export class UnlockAttemptsLimitedError extends Error {
  readonly code = SECURITY_ATTEMPTS_LIMITED;

  constructor(readonly retryAt: number) {
    super(SECURITY_ATTEMPTS_LIMITED);
    this.name = 'UnlockAttemptsLimitedError';
  }
}

/** The wait imposed after `failures` wrong secrets in a row: none for the first four, then 30 s doubling up to 1 h. */
export function attemptWaitMs(failures: number): number {
  if (failures < FREE_ATTEMPTS) return 0;
  return Math.min(LONGEST_WAIT_MS, FIRST_WAIT_MS * 2 ** (failures - FREE_ATTEMPTS));
}

interface AttemptState {
  failures: number;
  blockedUntil: number;
}

/** Counts wrong secrets per scope in the preference storage, so a reload does not reset the wait. */
export interface AttemptLimiter {
  /** Until when secrets of `scope` are refused, or null when they are accepted now. */
  blockedUntil(scope: string): Promise<number | null>;
  /**
   * Runs `verify` unless the scope waits (then fails with `UnlockAttemptsLimitedError`, unchecked). A wrong
   * secret is counted and may start a wait; a right one clears the count.
   */
  attempt(scope: string, verify: () => Promise<boolean>): Promise<boolean>;
}

/** An attempt limiter over `storage`, reading the time from `now`. */
export function createAttemptLimiter(storage: StringStore, now: () => number = Date.now): AttemptLimiter {
  const key = (scope: string) => ATTEMPTS_KEY_PREFIX + scope;

  const read = async (scope: string): Promise<AttemptState> => {
    const text = await checkSecurityAccess(storage.get(key(scope)));
    let value: unknown = null;
    try {
      value = text === null ? null : JSON.parse(text);
    } catch { /* an unreadable count starts again */ }
    const fields = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
    const failures = Number.isSafeInteger(fields.failures) && (fields.failures as number) > 0 ? fields.failures as number : 0;
    const stored = typeof fields.blockedUntil === 'number' && Number.isFinite(fields.blockedUntil) ? fields.blockedUntil : 0;
    // A clock set back must not turn the wait into years.
    return { failures, blockedUntil: Math.min(stored, now() + LONGEST_WAIT_MS) };
  };

  return {
    async blockedUntil(scope) {
      const state = await read(scope);
      return state.blockedUntil > now() ? state.blockedUntil : null;
    },

    attempt(scope, verify) {
      // One guess at a time per scope, across windows, so parallel guesses cannot slip past the count.
      return withOperationLock(`tavrin.security:attempts:${scope}`, async () => {
        const state = await read(scope);
        if (state.blockedUntil > now()) throw new UnlockAttemptsLimitedError(state.blockedUntil);
        if (await verify()) {
          if (state.failures > 0) await storage.remove(key(scope));
          return true;
        }
        const failures = state.failures + 1;
        const wait = attemptWaitMs(failures);
        await storage.set(key(scope), JSON.stringify({ failures, blockedUntil: wait > 0 ? now() + wait : 0 }));
        return false;
      });
    },
  };
}
