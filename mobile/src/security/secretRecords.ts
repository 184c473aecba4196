import type { StringStore } from '@/storage/stringStore';
import type { AttemptLimiter } from './attemptLimit';
import { checkSecurityAccess } from './checkSecurityAccess';
import {
  createPasswordRecord, formatPasswordRecord, isLegacyRecord, parsePasswordRecord, PBKDF2_ITERATIONS, verifyPasswordRecord,
  type PasswordRecord,
} from './passwordRecord';

/** What the password and PIN stores need of storage: guarded reads, limited verification, record writes. */
export interface SecretRecords {
  /** The stored text under `key`, read through `checkSecurityAccess`. */
  readText(key: string): Promise<string | null>;
  /** The accepted record under `key`, or null. */
  readRecord(key: string): Promise<PasswordRecord | null>;
  /**
   * True when `secret` verifies against the record under `key`; wrong secrets count towards the wait of
   * `scope`. A record of the first, fast scheme is written again with the slow one once it verified.
   */
  verify(key: string, scope: string, secret: string): Promise<boolean>;
  /** Stores a new record of `secret` under `key` (not through `checkSecurityAccess`). */
  write(key: string, secret: string): Promise<void>;
  /** Deletes what is stored under `key`. */
  remove(key: string): Promise<void>;
  /** Until when secrets of `scope` are refused, or null. */
  blockedUntil(scope: string): Promise<number | null>;
}

/** Options of `createSecretRecords`. */
export interface SecretRecordsOptions {
  storage: StringStore;
  limiter: AttemptLimiter;
  /** Iterations of new records (tests may lower it; the count is stored in each record). */
  iterations?: number;
}

/** Password and PIN records kept as JSON text in `storage`. */
export function createSecretRecords({ storage, limiter, iterations = PBKDF2_ITERATIONS }: SecretRecordsOptions): SecretRecords {
  const readText = (key: string) => checkSecurityAccess(storage.get(key));
  const write = async (key: string, secret: string) => {
    await storage.set(key, formatPasswordRecord(await createPasswordRecord(secret, iterations)));
  };

  // Best effort: the old record still verifies if this fails, and a record changed meanwhile is left alone.
  const upgrade = async (key: string, verifiedText: string, secret: string) => {
    try {
      const text = formatPasswordRecord(await createPasswordRecord(secret, iterations));
      if (await storage.get(key) === verifiedText) await storage.set(key, text);
    } catch { /* kept as it was */ }
  };

  return {
    readText,
    readRecord: async (key) => parsePasswordRecord(await readText(key)),
    write,
    remove: (key) => storage.remove(key),
    blockedUntil: (scope) => limiter.blockedUntil(scope),
    async verify(key, scope, secret) {
      let legacy: string | null = null;
      const verified = await limiter.attempt(scope, async () => {
        const text = await readText(key);
        const record = parsePasswordRecord(text);
        if (record === null || !(await verifyPasswordRecord(record, secret))) return false;
        if (isLegacyRecord(record)) legacy = text;
        return true;
      });
      if (verified && legacy !== null) await upgrade(key, legacy, secret);
      return verified;
    },
  };
}
