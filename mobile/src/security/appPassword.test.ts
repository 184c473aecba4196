// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n';
import { sha256Hex } from '@/storage/randomness';
import { preferencesStorage } from '@/storage/stores';
import { APP_PASSWORD_KEY } from './appPassword';
import { createAppPasswordActions } from './appPasswordActions';
import { PBKDF2_ITERATIONS } from './passwordRecord';
import { attemptWaitMs, FIRST_WAIT_MS, LONGEST_WAIT_MS, UnlockAttemptsLimitedError } from './attemptLimit';
import { checkSecurityAccess, SECURITY_CHECK_TIMEOUT } from './checkSecurityAccess';
import { createSecurityStores, withHangingRead } from './testing';

const stored = () => localStorage.getItem(`tavrin.preferences.${APP_PASSWORD_KEY}`);

// The slow verifier takes its time on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('checkSecurityAccess', () => {
  it('fails with SECURITY_CHECK_TIMEOUT at 8000 ms, and clears its timer when the read answers first', async () => {
    vi.useFakeTimers();
    const hanging = checkSecurityAccess(new Promise(() => undefined));
    const outcome = hanging.then(() => 'answered', (error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(7999);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toBe(SECURITY_CHECK_TIMEOUT);

    await expect(checkSecurityAccess(Promise.resolve('value'))).resolves.toBe('value');
    await expect(checkSecurityAccess(Promise.reject(new Error('read failed')))).rejects.toThrow('read failed');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('makes exists fail with SECURITY_CHECK_TIMEOUT when the storage read hangs', async () => {
    vi.useFakeTimers();
    const { app } = createSecurityStores(withHangingRead(preferencesStorage, APP_PASSWORD_KEY));
    const outcome = app.exists().catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(8000);
    await expect(outcome).resolves.toBe(SECURITY_CHECK_TIMEOUT);
  });
});

describe('the app password', () => {
  it('is set once, unlocks, changes with a new salt, and is removed only with the right secret', async () => {
    const { app } = createSecurityStores();
    const notified = vi.fn();
    app.subscribe(notified);
    expect(await app.exists()).toBe(false);
    expect(await app.getPinLength()).toBe(6);

    await app.set('1234');
    expect(app.isUnlocked()).toBe(true);
    expect(await app.getPinLength()).toBe(4);
    await expect(app.set('5678')).rejects.toThrow('An app password has already been set. Please verify your current password.');

    app.lock();
    app.lock(); // already locked: no notification
    expect(app.isUnlocked()).toBe(false);
    expect(await app.unlock('4321')).toBe(false);
    expect(await app.unlock('1234')).toBe(true);

    const before = JSON.parse(stored()!);
    expect(await app.change('0000', '654321')).toBe(false);
    await expect(app.change('1234', '12345')).rejects.toThrow('at least 6 characters');
    expect(await app.change('1234', '654321')).toBe(true);
    const after = JSON.parse(stored()!);
    expect(after.salt).not.toBe(before.salt);
    expect(after.pinLength).toBeUndefined();

    expect(await app.remove('1234')).toBe(false);
    expect(await app.remove('654321')).toBe(true);
    expect(stored()).toBeNull();
    expect(app.isUnlocked()).toBe(false);
    // set, lock, unlock, change, remove
    expect(notified).toHaveBeenCalledTimes(5);
  });

  it('replaces only while unlocked with a valid record', async () => {
    const { app } = createSecurityStores();
    await app.set('123456');
    app.lock();
    await expect(app.replace('222222')).rejects.toThrow('Please unlock the app first.');
    app.unlockTrustedSession();
    await expect(app.replace('22')).rejects.toThrow('at least 6 characters');
    await app.replace('222222');
    app.lock();
    expect(await app.unlock('222222')).toBe(true);
  });

  it('counts a damaged value as existing, verifies nothing against it, and offers to reset it', async () => {
    const { app } = createSecurityStores();
    for (const damaged of ['not json', '{"salt":"s"}', '{"salt":"s","verifier":"v","scheme":"rot13"}']) {
      localStorage.setItem(`tavrin.preferences.${APP_PASSWORD_KEY}`, damaged);
      expect(await app.exists()).toBe(true);
      expect(await app.recordState()).toBe('invalid');
      await expect(app.set('123456')).rejects.toThrow('already been set');
      expect(await app.unlock('123456')).toBe(false);
      expect(await app.resetInvalidRecord()).toBe(true);
      expect(await app.recordState()).toBe('none');
    }
    // A valid record is never reset this way.
    await app.set('123456');
    expect(await app.resetInvalidRecord()).toBe(false);
    expect(await app.recordState()).toBe('valid');
  });

  it('runs its mutations in call order, and a failed one does not stop the next', async () => {
    const { app } = createSecurityStores();
    const first = app.set('1'); // refused: too short
    const second = app.set('111111');
    const third = app.change('111111', '222222');
    await expect(first).rejects.toThrow('at least 6 characters');
    await expect(second).resolves.toBeUndefined();
    await expect(third).resolves.toBe(true);
    app.lock();
    expect(await app.unlock('222222')).toBe(true);
  });

  it('verifies a record of the first scheme and writes it again with the slow one', async () => {
    const { app } = createSecurityStores(preferencesStorage, PBKDF2_ITERATIONS);
    const salt = 'lq3k9z-abc-def';
    localStorage.setItem(`tavrin.preferences.${APP_PASSWORD_KEY}`, JSON.stringify({ salt, verifier: await sha256Hex(`${salt}:4821`), pinLength: 4 }));
    expect(await app.getPinLength()).toBe(4);
    expect(await app.unlock('0000')).toBe(false);
    expect(JSON.parse(stored()!).scheme).toBeUndefined();
    expect(await app.unlock('4821')).toBe(true);
    expect(JSON.parse(stored()!)).toMatchObject({ pinLength: 4, scheme: 'pbkdf2-sha256', iterations: 310000 });
    app.lock();
    expect(await app.unlock('4821')).toBe(true);
  });
});

describe('the app-password actions', () => {
  it('refuse a second setup and answer false for an unlock without a password', async () => {
    const { app } = createSecurityStores();
    const actions = createAppPasswordActions(app);
    expect(await actions.unlockApp('123456')).toBe(false);
    await actions.saveAppPassword('123456');
    await expect(actions.setupAppPassword('654321')).rejects.toMatchObject({ name: 'AppPasswordAlreadyConfiguredError' });
    await actions.saveAppPassword('654321'); // unlocked: replaces
    app.lock();
    expect(await actions.unlockApp('654321')).toBe(true);
  });
});

describe('wrong attempts', () => {
  it.each([[1, 0], [4, 0], [5, FIRST_WAIT_MS], [6, 2 * FIRST_WAIT_MS], [7, 4 * FIRST_WAIT_MS], [12, LONGEST_WAIT_MS], [500, LONGEST_WAIT_MS]])(
    'after %i wrong in a row the wait is %i ms', (failures, wait) => {
      expect(attemptWaitMs(failures)).toBe(wait);
    },
  );

  it('impose a growing wait from the fifth wrong secret, which a reload does not lift, and the right one ends', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
    const start = Date.now();
    let { app } = createSecurityStores();
    await app.set('123456');
    app.lock();
    for (let attempt = 1; attempt <= 4; attempt += 1) {
      expect(await app.unlock('000000')).toBe(false);
      expect(await app.blockedUntil()).toBeNull();
    }
    expect(await app.unlock('000000')).toBe(false);
    expect(await app.blockedUntil()).toBe(start + 30_000);

    // A new page over the same storage: still waiting, and even the right secret is refused unchecked.
    ({ app } = createSecurityStores());
    await expect(app.unlock('123456')).rejects.toEqual(new UnlockAttemptsLimitedError(start + 30_000));
    expect(app.isUnlocked()).toBe(false);
    // So are the other checks of the secret.
    await expect(app.remove('123456')).rejects.toBeInstanceOf(UnlockAttemptsLimitedError);

    vi.setSystemTime(start + 30_000);
    expect(await app.unlock('000000')).toBe(false);
    expect(await app.blockedUntil()).toBe(start + 30_000 + 60_000);

    vi.setSystemTime(start + 90_000);
    expect(await app.unlock('123456')).toBe(true);
    app.lock();
    expect(await app.unlock('000000')).toBe(false);
    expect(await app.blockedUntil()).toBeNull(); // the count started again
  });

  it('do not let a clock set back stretch the wait beyond the longest one', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
    localStorage.setItem('tavrin.preferences.security.unlock-attempts.v1.app', JSON.stringify({ failures: 9, blockedUntil: Date.now() + 365 * 86_400_000 }));
    const { app } = createSecurityStores();
    expect(await app.blockedUntil()).toBe(Date.now() + LONGEST_WAIT_MS);
  });
});
