import { i18n } from '@/i18n';
import { pinLengthOf } from './passwordRecord';
import { assertAcceptablePassword } from './passwordRule';
import type { SecretRecords } from './secretRecords';

/** Storage key of the app password record. */
export const APP_PASSWORD_KEY = 'security.app-password.v1';
/** Attempt-limit scope of the app password. */
export const APP_PASSWORD_SCOPE = 'app';

/** What is stored under the app password key: nothing, a record, or a value that is not a valid record. */
export type AppPasswordRecordState = 'none' | 'valid' | 'invalid';

/** The app password and this page's unlock state. The unlock state starts locked on every launch and in every window. */
export interface AppPasswordStore {
  /** True when a value is stored under the app key, also one that is not a valid record. */
  exists(): Promise<boolean>;
  /** 4 or 6: the PIN length of the stored record. */
  getPinLength(): Promise<4 | 6>;
  /** Whether the app password was verified in this page. */
  isUnlocked(): boolean;
  /** Calls `listener` after every change; answers the function that unsubscribes. */
  subscribe(listener: () => void): () => void;
  /** Sets the first password (refused when any value is stored) and unlocks. */
  set(secret: string): Promise<void>;
  /** Verifies `secret`; on success unlocks. Fails with `UnlockAttemptsLimitedError` during a wait. */
  unlock(secret: string): Promise<boolean>;
  /** Unlocks without a secret, after the operating system authenticated the user. */
  unlockTrustedSession(): void;
  /** Replaces the password after verifying the old one; false when the old one is wrong. */
  change(oldSecret: string, newSecret: string): Promise<boolean>;
  /** Replaces the password of an unlocked app without asking for the old one. */
  replace(newSecret: string): Promise<void>;
  /** Deletes the password after verifying it; false when it is wrong. */
  remove(secret: string): Promise<boolean>;
  /** Locks the app again, if it was unlocked. */
  lock(): void;
  /** Until when secrets are refused after too many wrong ones, or null. */
  blockedUntil(): Promise<number | null>;
  /** What is stored under the app key. */
  recordState(): Promise<AppPasswordRecordState>;
  /**
   * Deletes a stored value that is not a valid record, so that a damaged record does not lock the writer out
   * for good; a valid record is left alone. Answers whether something was deleted.
   */
  resetInvalidRecord(): Promise<boolean>;
}

/** The app password store over `records`. */
export function createAppPasswordStore(records: SecretRecords): AppPasswordStore {
  let unlocked = false;
  const listeners = new Set<() => void>();
  let queue: Promise<unknown> = Promise.resolve();

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  // Mutations run one after another in call order; a failure does not stop the next one.
  const enqueue = <T>(mutation: () => Promise<T>): Promise<T> => {
    const run = queue.then(mutation, mutation);
    queue = run.catch(() => undefined);
    return run;
  };
  const exists = async () => (await records.readText(APP_PASSWORD_KEY)) !== null;
  const verify = (secret: string) => records.verify(APP_PASSWORD_KEY, APP_PASSWORD_SCOPE, secret);
  const recordState = async (): Promise<AppPasswordRecordState> => {
    if (!(await exists())) return 'none';
    return (await records.readRecord(APP_PASSWORD_KEY)) === null ? 'invalid' : 'valid';
  };

  return {
    exists,
    getPinLength: async () => pinLengthOf(await records.readRecord(APP_PASSWORD_KEY)),
    isUnlocked: () => unlocked,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set: (secret) => enqueue(async () => {
      if (await exists()) throw new Error(i18n.t('appMessages.message220'));
      assertAcceptablePassword(secret);
      await records.write(APP_PASSWORD_KEY, secret);
      unlocked = true;
      notify();
    }),
    async unlock(secret) {
      if (!(await verify(secret))) return false;
      unlocked = true;
      notify();
      return true;
    },
    unlockTrustedSession() {
      unlocked = true;
      notify();
    },
    change: (oldSecret, newSecret) => enqueue(async () => {
      if (!(await verify(oldSecret))) return false;
      assertAcceptablePassword(newSecret);
      await records.write(APP_PASSWORD_KEY, newSecret);
      unlocked = true;
      notify();
      return true;
    }),
    replace: (newSecret) => enqueue(async () => {
      if (!unlocked || (await records.readRecord(APP_PASSWORD_KEY)) === null) throw new Error(i18n.t('appMessages.message183'));
      assertAcceptablePassword(newSecret);
      await records.write(APP_PASSWORD_KEY, newSecret);
      notify();
    }),
    remove: (secret) => enqueue(async () => {
      if (!(await verify(secret))) return false;
      await records.remove(APP_PASSWORD_KEY);
      unlocked = false;
      notify();
      return true;
    }),
    lock() {
      if (!unlocked) return;
      unlocked = false;
      notify();
    },
    blockedUntil: () => records.blockedUntil(APP_PASSWORD_SCOPE),
    recordState,
    resetInvalidRecord: () => enqueue(async () => {
      if ((await recordState()) !== 'invalid') return false;
      await records.remove(APP_PASSWORD_KEY);
      unlocked = false;
      notify();
      return true;
    }),
  };
}
