import { i18n } from '@/i18n';
import { withOperationLock } from '@/storage/operationLock';
import type { StringStore } from '@/storage/stringStore';
import type { BiometricSetting } from './biometricSetting';
import { authenticateWhenAvailable, type BiometricAuthenticator } from './biometricUnlock';
import { checkSecurityAccess } from './checkSecurityAccess';
import { pinLengthOf } from './passwordRecord';
import { assertAcceptablePassword } from './passwordRule';
import type { SecretRecords } from './secretRecords';
import type { BiometricAuthenticationResult } from './touchId';

/** Storage key prefix of a book's PIN record; the book id follows as is. */
export const BOOK_PASSWORD_KEY_PREFIX = 'security.book-password.v1.';
/** Storage key of the JSON array of protected book ids. */
export const PROTECTED_BOOKS_KEY = 'security.protected-books.v1';
/** Operation lock that serialises changes of the protected-books list across windows. */
export const PROTECTED_BOOKS_LOCK = 'tavrin.security:protected-books';
/** Message of the error an unreadable protected-books list fails with. */
export const SECURITY_RECORD_INVALID = 'SECURITY_RECORD_INVALID';

/** Book PINs, the protected-books list and this page's unlocked books with their revisions. */
export interface BookPasswordStore {
  /** Calls `listener` after every revision bump; answers the function that unsubscribes. */
  subscribe(listener: () => void): () => void;
  /** Without an id the global revision; with one the revision of that book's last change (0 if none). */
  getRevision(bookId?: string): number;
  /** Touch ID unlock of a book; refused while Touch ID is switched off in the app lock settings. */
  authenticateBook(bookId: string): Promise<BiometricAuthenticationResult>;
  /** The `success` of `authenticateBook`. */
  unlockWithBiometrics(bookId: string): Promise<boolean>;
  /** The protected-books list; fails with "SECURITY_RECORD_INVALID" when it is not an array of texts. */
  protectedBookIds(): Promise<string[]>;
  /** 4 or 6: the PIN length of the book's record. */
  getPinLength(bookId: string): Promise<4 | 6>;
  /** True when a value is stored under the book's key or the book is listed. */
  exists(bookId: string): Promise<boolean>;
  /** Whether the book was unlocked in this page since it was last locked. */
  isUnlocked(bookId: string): boolean;
  /** Protects the book with `pin` (replacing any PIN) and locks it. */
  set(bookId: string, pin: string): Promise<void>;
  /** Until when PINs of the book are refused after too many wrong ones, or null. */
  blockedUntil(bookId: string): Promise<number | null>;
  /** Verifies `pin`; on success unlocks the book. Fails with `UnlockAttemptsLimitedError` during a wait. */
  unlock(bookId: string, pin: string): Promise<boolean>;
  /** Replaces the PIN after verifying the old one, and locks the book; false when the old one is wrong. */
  change(bookId: string, oldPin: string, newPin: string): Promise<boolean>;
  /** Removes the protection after verifying `pin`; false when it is wrong. */
  remove(bookId: string, pin: string): Promise<boolean>;
  /** Locks the book (its revision moves even when it was not unlocked). */
  lock(bookId: string): void;
  /** Locks every unlocked book in one revision; nothing when none is unlocked. */
  lockAll(): void;
}

/** Where the book store keeps and checks things. */
export interface BookPasswordDependencies {
  records: SecretRecords;
  storage: StringStore;
  biometrics: BiometricAuthenticator;
  biometricSetting: BiometricSetting;
}

/** The attempt-limit scope of a book's PIN. */
export function bookPasswordScope(bookId: string): string {
  return `book.${bookId}`;
}

function parseProtectedBooks(text: string | null): string[] {
  if (text === null) return [];
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value) || !value.every((id) => typeof id === 'string')) throw new Error(SECURITY_RECORD_INVALID);
  return value;
}

/** The book store over its dependencies. */
export function createBookPasswordStore({ records, storage, biometrics, biometricSetting }: BookPasswordDependencies): BookPasswordStore {
  const unlockedBooks = new Set<string>();
  const revisions = new Map<string, number>();
  const listeners = new Set<() => void>();
  let revision = 0;

  const key = (bookId: string) => BOOK_PASSWORD_KEY_PREFIX + bookId;
  const bump = (ids: Iterable<string>) => {
    revision += 1;
    for (const id of ids) revisions.set(id, revision);
    for (const listener of [...listeners]) listener();
  };
  const protectedBookIds = async () => parseProtectedBooks(await records.readText(PROTECTED_BOOKS_KEY));
  const changeList = (bookId: string, add: boolean) => withOperationLock(PROTECTED_BOOKS_LOCK, async () => {
    const ids = (await protectedBookIds()).filter((id) => id !== bookId);
    await storage.set(PROTECTED_BOOKS_KEY, JSON.stringify(add ? [...ids, bookId] : ids));
  });
  const lockBook = (bookId: string) => {
    unlockedBooks.delete(bookId);
    bump([bookId]);
  };
  const verify = (bookId: string, pin: string) => records.verify(key(bookId), bookPasswordScope(bookId), pin);

  const authenticateBook = async (bookId: string): Promise<BiometricAuthenticationResult> => {
    if ((await records.readRecord(key(bookId))) === null) return { success: false, reason: 'failed' };
    if (!(await checkSecurityAccess(biometricSetting.isEnabled()))) return { success: false, reason: 'not-available' };
    const result = await authenticateWhenAvailable(biometrics, {
      message: i18n.t('security.bookPin.unlock'), cancelLabel: i18n.t('security.biometric.passwordFallback'),
    });
    if (result.success) {
      unlockedBooks.add(bookId);
      bump([bookId]);
    }
    return result;
  };

  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getRevision: (bookId) => (bookId === undefined ? revision : revisions.get(bookId) ?? 0),
    authenticateBook,
    unlockWithBiometrics: async (bookId) => (await authenticateBook(bookId)).success,
    protectedBookIds,
    getPinLength: async (bookId) => pinLengthOf(await records.readRecord(key(bookId))),
    async exists(bookId) {
      const [text, ids] = await Promise.all([records.readText(key(bookId)), protectedBookIds()]);
      return text !== null || ids.includes(bookId);
    },
    isUnlocked: (bookId) => unlockedBooks.has(bookId),
    blockedUntil: (bookId) => records.blockedUntil(bookPasswordScope(bookId)),
    async set(bookId, pin) {
      assertAcceptablePassword(pin);
      // The record comes before the list entry, so no failure leaves a listed book that no PIN opens; when
      // the list cannot be written the record goes back to what it was, so no failure leaves a book whose
      // gate asks for a PIN while home, search and trash (which read the list) show its writing.
      const previous = await storage.get(key(bookId));
      await records.write(key(bookId), pin);
      try {
        await changeList(bookId, true);
      } catch (failure) {
        await (previous === null ? storage.remove(key(bookId)) : storage.set(key(bookId), previous)).catch(() => undefined);
        throw failure;
      }
      lockBook(bookId);
    },
    async unlock(bookId, pin) {
      if (!(await verify(bookId, pin))) return false;
      unlockedBooks.add(bookId);
      bump([bookId]);
      return true;
    },
    async change(bookId, oldPin, newPin) {
      if (!(await verify(bookId, oldPin))) return false;
      assertAcceptablePassword(newPin);
      await records.write(key(bookId), newPin);
      lockBook(bookId);
      return true;
    },
    async remove(bookId, pin) {
      if (!(await verify(bookId, pin))) return false;
      lockBook(bookId);
      // The list entry goes before the record: a failure in between leaves a book that its old PIN still
      // opens, listed again so that home, search and trash keep hiding its writing.
      await changeList(bookId, false);
      try {
        await records.remove(key(bookId));
      } catch (failure) {
        await changeList(bookId, true).catch(() => undefined);
        throw failure;
      }
      bump([bookId]);
      return true;
    },
    lock: lockBook,
    lockAll() {
      if (unlockedBooks.size === 0) return;
      const ids = [...unlockedBooks];
      unlockedBooks.clear();
      bump(ids);
    },
  };
}
