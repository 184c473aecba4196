// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n';
import { FOREGROUND_EVENT, LifecycleProvider } from '@/lifecycle/Lifecycle';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { preferencesStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';
import { useTestRoot } from '@/testing/reactRoot';
import { APP_PASSWORD_KEY } from './appPassword';
import { APP_LOCK_DELAY_KEY, APP_LOCK_TIMING_KEY, readAppLockDelayMinutes, readAppLockTiming } from './appLockTiming';
import { AppSecurityProvider, useAppSecurity, type AppSecurityProviderProps } from './AppSecurityProvider';
import { checkSecurityAccess } from './checkSecurityAccess';
import { createSecurityStores, withHangingRead } from './testing';

const view = useTestRoot();
// Verifying a secret takes a while on a busy machine.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
const MINUTE = 60_000;

function Status() {
  const { status } = useAppSecurity();
  return <span data-testid="status">{status}</span>;
}
const status = () => view.host.querySelector('[data-testid="status"]')?.textContent;

async function mount(props: Omit<AppSecurityProviderProps, 'children'>) {
  await act(async () => view.root.render(<LifecycleProvider><AppSecurityProvider {...props}><Status /></AppSecurityProvider></LifecycleProvider>));
}

// What the shell's main window reports when it leaves ("background") and returns ("active").
async function foreground(state: 'active' | 'inactive' | 'background') {
  await act(async () => {
    window.dispatchEvent(new CustomEvent(FOREGROUND_EVENT, { detail: { state } }));
  });
  await act(async () => vi.advanceTimersByTimeAsync(0));
}

async function settle() {
  await act(async () => vi.advanceTimersByTimeAsync(0));
}

function lockTiming(timing: string, minutes: number) {
  localStorage.setItem(`tavrin.preferences.${APP_LOCK_TIMING_KEY}`, timing);
  localStorage.setItem(`tavrin.preferences.${APP_LOCK_DELAY_KEY}`, String(minutes));
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  installFakeShell();
});
afterEach(() => {
  vi.useRealTimers();
  uninstallFakeShell();
});

describe('the app lock status', () => {
  it('is loading, then disabled without a password; locked with one; unlocked once verified; locked again by lock', async () => {
    const stores = createSecurityStores();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    await mount({ store: stores.app, books: stores.books });
    await settle();
    expect(status()).toBe('disabled');

    vi.useRealTimers();
    await act(async () => stores.app.set('123456'));
    await eventually(() => expect(status()).toBe('unlocked'));
    await act(async () => stores.app.lock());
    await eventually(() => expect(status()).toBe('locked'));
    await act(async () => {
      await stores.app.unlock('123456');
    });
    await eventually(() => expect(status()).toBe('unlocked'));
    await act(async () => {
      await stores.app.remove('123456');
    });
    await eventually(() => expect(status()).toBe('disabled'));
  });

  it('fails when the password read hangs past 8000 ms, and a retry checks again', async () => {
    vi.useFakeTimers();
    const stores = createSecurityStores(withHangingRead(preferencesStorage, APP_PASSWORD_KEY));
    let value: ReturnType<typeof useAppSecurity> | null = null;
    function Capture() {
      value = useAppSecurity();
      return null;
    }
    await act(async () => view.root.render(
      <LifecycleProvider><AppSecurityProvider store={stores.app} books={stores.books}><Status /><Capture /></AppSecurityProvider></LifecycleProvider>,
    ));
    expect(status()).toBe('loading');
    await act(async () => vi.advanceTimersByTimeAsync(7999));
    expect(status()).toBe('loading');
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(status()).toBe('failed');
    await act(async () => value!.refresh());
    expect(status()).toBe('loading');
  });

  it('takes only the answer of the latest of two quick checks', async () => {
    const answers: ((value: string | null) => void)[] = [];
    const storage: StringStore = {
      ...preferencesStorage,
      get: (key) => (key === APP_PASSWORD_KEY ? new Promise((resolve) => answers.push(resolve)) : preferencesStorage.get(key)),
    };
    const stores = createSecurityStores(storage);
    let refresh = () => undefined as void;
    function Capture() {
      refresh = useAppSecurity().refresh;
      return null;
    }
    await act(async () => view.root.render(
      <LifecycleProvider><AppSecurityProvider store={stores.app} books={stores.books}><Status /><Capture /></AppSecurityProvider></LifecycleProvider>,
    ));
    await act(async () => refresh());
    expect(answers).toHaveLength(2);
    await act(async () => answers[1](null));
    expect(status()).toBe('disabled');
    await act(async () => answers[0]('{"salt":"s","verifier":"v"}'));
    expect(status()).toBe('disabled');
  });
});

describe('the lock timing', () => {
  it('reads "on-background" only when stored exactly, and a delay only when it is one of the options', () => {
    expect([null, 'once-per-launch', 'on-background', 'sometimes', 'On-Background'].map(readAppLockTiming))
      .toEqual(['once-per-launch', 'once-per-launch', 'on-background', 'once-per-launch', 'once-per-launch']);
    expect([null, '1', '5', '7', '10', '3', 'ten', '', '7.5'].map(readAppLockDelayMinutes)).toEqual([5, 1, 5, 7, 10, 5, 5, 5, 5]);
  });

  // An app with a password, unlocked, and one unlocked book.
  async function unlockedApp(timing: string, minutes: number, props: Partial<AppSecurityProviderProps> = {}) {
    lockTiming(timing, minutes);
    const stores = createSecurityStores();
    await stores.app.set('123456');
    await stores.books.set('b1', '4321');
    await stores.books.unlock('b1', '4321');
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
    await mount({ store: stores.app, books: stores.books, ...props });
    await settle();
    expect(status()).toBe('unlocked');
    return stores;
  }

  it('keeps the app unlocked after 4:59 away and locks it after exactly 5:00 away', async () => {
    const { app, books } = await unlockedApp('on-background', 5);
    const left = Date.now();
    await foreground('background');
    expect(books.isUnlocked('b1')).toBe(false); // books lock on every departure
    vi.setSystemTime(left + 4 * MINUTE + 59_000); // the machine slept: no timer ran
    await foreground('active');
    expect(app.isUnlocked()).toBe(true);
    expect(status()).toBe('unlocked');

    const leftAgain = Date.now();
    await foreground('background');
    vi.setSystemTime(leftAgain + 5 * MINUTE);
    await foreground('active');
    expect(app.isUnlocked()).toBe(false);
    expect(status()).toBe('locked');
  });

  it('locks the app while it stays in the background longer than the delay', async () => {
    const { app } = await unlockedApp('on-background', 7);
    await foreground('inactive');
    await act(async () => vi.advanceTimersByTimeAsync(7 * MINUTE - 1));
    expect(app.isUnlocked()).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(app.isUnlocked()).toBe(false);
    expect(status()).toBe('locked');
  });

  it('with once-per-launch locks only the books, however long the app was away', async () => {
    const { app, books } = await unlockedApp('once-per-launch', 5);
    await foreground('background');
    await act(async () => vi.advanceTimersByTimeAsync(60 * MINUTE));
    await foreground('active');
    expect(app.isUnlocked()).toBe(true);
    expect(books.isUnlocked('b1')).toBe(false);
  });

  it('a return before the delay clears the pending timer', async () => {
    const { app } = await unlockedApp('on-background', 1);
    await foreground('background');
    await act(async () => vi.advanceTimersByTimeAsync(30_000));
    await foreground('active');
    await act(async () => vi.advanceTimersByTimeAsync(10 * MINUTE));
    expect(app.isUnlocked()).toBe(true);
  });

  it('locks at once when the timing cannot be read while leaving', async () => {
    const { app } = await unlockedApp('on-background', 5, { readSettings: () => checkSecurityAccess(new Promise(() => undefined)) });
    await foreground('background');
    await act(async () => vi.advanceTimersByTimeAsync(7999));
    expect(app.isUnlocked()).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(app.isUnlocked()).toBe(false);
  });
});
