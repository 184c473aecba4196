// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n';
import { uninstallFakeShell } from '@/shell/fakeShell';
import { BOOK_PASSWORD_KEY_PREFIX, PROTECTED_BOOKS_KEY } from './bookPassword';
import { createSecurityStores, installTouchIdShell, promptsShown } from './testing';

const pref = (key: string) => `tavrin.preferences.${key}`;
const listed = () => JSON.parse(localStorage.getItem(pref(PROTECTED_BOOKS_KEY)) ?? '[]') as string[];

// Makes the page's storage refuse writes of one key, as a full storage does.
function failWritesOf(key: string) {
  const setItem = localStorage.setItem.bind(localStorage);
  return vi.spyOn(localStorage, 'setItem').mockImplementation((name: string, value: string) => {
    if (name === pref(key)) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    setItem(name, value);
  });
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  uninstallFakeShell();
});

describe('book PINs', () => {
  it('protect, unlock, change and remove a book, moving its revision on every change', async () => {
    const { books } = createSecurityStores();
    const notified = vi.fn();
    books.subscribe(notified);
    expect(await books.exists('b1')).toBe(false);

    await books.set('b1', '1234');
    expect(listed()).toEqual(['b1']);
    expect(await books.exists('b1')).toBe(true);
    expect(await books.getPinLength('b1')).toBe(4);
    expect(books.isUnlocked('b1')).toBe(false);
    const afterSet = books.getRevision('b1');
    expect(afterSet).toBe(books.getRevision());

    expect(await books.unlock('b1', '9999')).toBe(false);
    expect(await books.unlock('b1', '1234')).toBe(true);
    expect(books.isUnlocked('b1')).toBe(true);
    expect(books.getRevision('b1')).toBeGreaterThan(afterSet);

    expect(await books.change('b1', '1234', '567890')).toBe(true);
    expect(books.isUnlocked('b1')).toBe(false);
    expect(await books.getPinLength('b1')).toBe(6);
    expect(await books.remove('b1', '1234')).toBe(false);
    expect(await books.remove('b1', '567890')).toBe(true);
    expect(listed()).toEqual([]);
    expect(localStorage.getItem(pref(`${BOOK_PASSWORD_KEY_PREFIX}b1`))).toBeNull();
    expect(await books.exists('b1')).toBe(false);
    expect(notified.mock.calls.length).toBe(books.getRevision());
  });

  it('count a listed book without a record as protected: PIN length 6, no PIN opens it', async () => {
    localStorage.setItem(pref(PROTECTED_BOOKS_KEY), JSON.stringify(['b1', 'b2']));
    const { books } = createSecurityStores();
    expect(await books.protectedBookIds()).toEqual(['b1', 'b2']);
    expect(await books.exists('b2')).toBe(true);
    expect(await books.getPinLength('b2')).toBe(6);
    expect(await books.unlock('b2', '123456')).toBe(false);
  });

  it.each([['["a",1]', 'SECURITY_RECORD_INVALID'], ['{"a":1}', 'SECURITY_RECORD_INVALID'], ['[a', 'JSON']])(
    'refuse a protected-books value of %s', async (value, message) => {
      localStorage.setItem(pref(PROTECTED_BOOKS_KEY), value);
      await expect(createSecurityStores().books.protectedBookIds()).rejects.toThrow(message);
    },
  );

  it('lock one book (its revision moves even when locked) and all unlocked books in one revision', async () => {
    const { books } = createSecurityStores();
    books.lockAll();
    expect(books.getRevision()).toBe(0);
    books.lock('never-unlocked');
    expect(books.getRevision('never-unlocked')).toBe(1);

    await books.set('a', '111111');
    await books.set('b', '222222');
    await books.unlock('a', '111111');
    await books.unlock('b', '222222');
    const before = books.getRevision();
    books.lockAll();
    expect(books.getRevision()).toBe(before + 1);
    expect([books.getRevision('a'), books.getRevision('b')]).toEqual([before + 1, before + 1]);
    expect(books.isUnlocked('a') || books.isUnlocked('b')).toBe(false);
  });

  // Home, search and trash hide the writing of the listed books; the gate asks for a PIN where a record exists.
  const protection = async (books: ReturnType<typeof createSecurityStores>['books'], bookId: string) =>
    ({ listed: listed().includes(bookId), record: localStorage.getItem(pref(`${BOOK_PASSWORD_KEY_PREFIX}${bookId}`)) !== null, exists: await books.exists(bookId) });

  it.each([
    { case: 'a new PIN leaves the book unprotected everywhere', before: null, opens: null, after: { listed: false, record: false, exists: false } },
    { case: 'a changed PIN leaves the old one protecting it everywhere', before: '1234', opens: '1234', after: { listed: true, record: true, exists: true } },
  ])('undo the record when the list cannot be written: $case', async ({ before, opens, after }) => {
    const { books } = createSecurityStores();
    if (before !== null) await books.set('b1', before);
    const refused = failWritesOf(PROTECTED_BOOKS_KEY);
    await expect(books.set('b1', '4321')).rejects.toThrow('quota');
    refused.mockRestore();
    expect(await protection(books, 'b1')).toEqual(after);
    if (opens !== null) expect(await books.unlock('b1', opens)).toBe(true);
  });

  it('list a book again when its record cannot be deleted, so its old PIN still opens it and its writing stays hidden', async () => {
    const { books } = createSecurityStores();
    await books.set('b1', '4321');
    const removeItem = localStorage.removeItem.bind(localStorage);
    vi.spyOn(localStorage, 'removeItem').mockImplementation((name: string) => {
      if (name === pref(`${BOOK_PASSWORD_KEY_PREFIX}b1`)) throw new DOMException('Storage is unavailable.', 'InvalidStateError');
      removeItem(name);
    });
    await expect(books.remove('b1', '4321')).rejects.toThrow('unavailable');
    vi.restoreAllMocks();
    expect(await protection(books, 'b1')).toEqual({ listed: true, record: true, exists: true });
    expect(await books.unlock('b1', '4321')).toBe(true);
  });

  it('refuse a fifth wrong PIN in a row with a wait for that book only', async () => {
    const { books } = createSecurityStores();
    await books.set('b1', '4321');
    await books.set('b2', '8765');
    for (let attempt = 0; attempt < 5; attempt += 1) expect(await books.unlock('b1', '0000')).toBe(false);
    await expect(books.unlock('b1', '4321')).rejects.toMatchObject({ code: 'SECURITY_ATTEMPTS_LIMITED' });
    expect(await books.unlock('b2', '8765')).toBe(true);
  });
});

describe('Touch ID for books', () => {
  it('unlocks a protected book while Touch ID is switched on, and never while it is off', async () => {
    const shell = installTouchIdShell();
    const { books, setting } = createSecurityStores();
    await books.set('b1', '4321');

    expect(await books.authenticateBook('b1')).toEqual({ success: false, reason: 'not-available' });
    expect(promptsShown(shell)).toEqual([]);

    await setting.setEnabled(true);
    expect(await books.authenticateBook('unprotected')).toEqual({ success: false, reason: 'failed' });
    expect(await books.unlockWithBiometrics('b1')).toBe(true);
    expect(books.isUnlocked('b1')).toBe(true);
    expect(promptsShown(shell)).toEqual([{ localizedReason: 'Unlock secret bookshelf', cancelLabel: 'Use password' }]);

    books.lock('b1');
    await setting.setEnabled(false);
    expect(await books.unlockWithBiometrics('b1')).toBe(false);
    expect(promptsShown(shell)).toHaveLength(1);
  });

  it('answers the availability reason without a prompt when no attempt is allowed', async () => {
    const shell = installTouchIdShell({ available: false, kinds: ['fingerprint'], reason: 'lockout' });
    const { books, setting } = createSecurityStores();
    await books.set('b1', '4321');
    await setting.setEnabled(true);
    expect(await books.authenticateBook('b1')).toEqual({ success: false, reason: 'lockout' });
    shell.answer('biometric_availability', { result: { available: false, kinds: ['fingerprint'], reason: 'cancelled' } });
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'cancelled' } });
    expect(await books.authenticateBook('b1')).toEqual({ success: false, reason: 'cancelled' });
    expect(promptsShown(shell)).toHaveLength(1);
    expect(books.isUnlocked('b1')).toBe(false);
  });
});
