// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, Outlet, RouterProvider } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { preferencesStorage } from '@/storage/stores';
import { useTestRoot } from '@/testing/reactRoot';
import { BiometricProvider } from '../BiometricProvider';
import { BOOK_PASSWORD_KEY_PREFIX, PROTECTED_BOOKS_KEY } from '../bookPassword';
import { PermissionProvider } from '../PermissionProvider';
import { appPassword, biometricSetting, bookPassword } from '../stores';
import { installTouchIdShell, promptsShown } from '../testing';
import { BookPrivacyScreen, BookUnlockScreen } from './BookPinScreen';

// The screens use the application's stores, whose records take the full slow verifier.
vi.setConfig({ testTimeout: 60_000 });
const view = useTestRoot();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
let router: ReturnType<typeof createMemoryRouter>;
let shell: FakeShellControl;
let opened = 0;

// The book routes under the application's Touch ID providers; `from` is the entry before, for "back".
async function open(path: string, from = '/book/b1') {
  router = createMemoryRouter([
    {
      element: (
        <LifecycleProvider><OverlayProvider><PermissionProvider><BiometricProvider>
          <Outlet />
        </BiometricProvider></PermissionProvider></OverlayProvider></LifecycleProvider>
      ),
      children: [
        { path: '/library', element: <p>Library page</p> },
        { path: '/book/:bookId', element: <p>Book page</p> },
        { path: '/book/:bookId/unlock', element: <BookUnlockScreen /> },
        { path: '/book/:bookId/settings/privacy', element: <BookPrivacyScreen /> },
      ],
    },
  ], { initialEntries: [from, path], initialIndex: 1 });
  await act(async () => view.root.render(<RouterProvider key={(opened += 1)} router={router} />));
}

const where = () => router.state.location.pathname + router.state.location.search;
const text = () => document.body.textContent ?? '';
const status = () => document.querySelector('[data-testid="pin-status"]')?.textContent;
const dots = () => document.querySelector('[data-testid="pin-dots"]')?.getAttribute('aria-label');
const key = (label: string) => {
  const button = [...document.querySelectorAll<HTMLButtonElement>('[data-testid="pin-keypad"] button')].find((b) => b.getAttribute('aria-label') === label);
  if (!button) throw new Error(`no key ${label}`);
  return button;
};
const button = (label: string) => {
  const found = [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === label || b.getAttribute('aria-label') === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
};
async function typePin(pin: string) {
  for (const digit of pin) {
    await eventually(() => expect(key(digit).disabled).toBe(false));
    await act(async () => key(digit).click());
  }
}
const listed = async () => JSON.parse((await preferencesStorage.get(PROTECTED_BOOKS_KEY)) ?? '[]') as string[];

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  bookPassword.lockAll();
  appPassword.lock();
  shell = installTouchIdShell();
});
afterEach(() => {
  uninstallFakeShell();
  vi.restoreAllMocks();
});

describe('unlocking a book', () => {
  it('submits a four-digit PIN on the fourth digit; a wrong one clears the dots and says so', async () => {
    await bookPassword.set('b1', '2468');
    await open('/book/b1/unlock?returnTo=%2Fbook%2Fb1');
    await eventually(() => expect(dots()).toBe('0/4'));
    expect(text()).toContain('Unlock secret bookshelf');
    expect(text()).toContain('Open this bookshelf with its password.');

    await typePin('1357');
    await eventually(() => expect(status()).toBe('The password is incorrect.'));
    expect(dots()).toBe('0/4');
    expect(bookPassword.isUnlocked('b1')).toBe(false);

    await typePin('2468');
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(bookPassword.isUnlocked('b1')).toBe(true);
  });

  it.each([
    ['no returnTo', '', '/book/b1'],
    ['an unsafe returnTo', '?returnTo=%2F%2Fevil.example', '/book/b1'],
    ['a scheme in returnTo', '?returnTo=%2Fx%3Fhttps%3A%2F%2Fevil', '/book/b1'],
    ['a safe returnTo', '?returnTo=%2Flibrary', '/library'],
  ])('lands after the right PIN with %s on %s', async (_case, query, landing) => {
    await bookPassword.set('b1', '2468');
    await open(`/book/b1/unlock${query}`, '/library');
    await typePin('2468');
    await eventually(() => expect(where()).toBe(landing));
  });

  it('takes a text password through text entry and its "Unlock" button', async () => {
    await bookPassword.set('b1', 'old words');
    await open('/book/b1/unlock');
    await eventually(() => expect(dots()).toBe('0/6'));
    await act(async () => button('Enter an existing text password').click());
    const field = document.querySelector<HTMLInputElement>('input[type="password"]')!;
    expect(field).not.toBeNull();
    // Digits are off while the text field takes the password.
    expect(key('1').disabled).toBe(true);
    const typeText = (entry: string) => act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, entry);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    // Six characters of text are not a PIN: nothing is submitted until "Unlock".
    await typeText('old wo');
    await act(() => new Promise((resolve) => setTimeout(resolve, 400)));
    expect(await preferencesStorage.get('security.unlock-attempts.v1.book.b1')).toBeNull();
    expect(status()).toBe('6 digits');
    await typeText('old words');
    await act(async () => button('Unlock').click());
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(bookPassword.isUnlocked('b1')).toBe(true);
  });

  it('shows the cancel text of Touch ID, and unlocks with it only while Touch ID is on in the app lock', async () => {
    await bookPassword.set('b1', '246813');
    // The Touch ID switch holds only while an app password exists.
    await appPassword.set('135790');
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'cancelled' } });
    await biometricSetting.setEnabled(true);
    await open('/book/b1/unlock');
    await eventually(() => expect(key('Unlock with biometrics').disabled).toBe(false));
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(status()).toBe('Authentication was canceled. Try again or enter your password.'));
    expect(where()).toBe('/book/b1/unlock');

    await biometricSetting.setEnabled(false);
    shell.answer('authenticate_biometric', { result: { success: true, reason: null } });
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(status()).toBe(i18n.t('security.biometric.failure.not-available')));
    expect(promptsShown(shell)).toHaveLength(1);

    await biometricSetting.setEnabled(true);
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(bookPassword.isUnlocked('b1')).toBe(true);
  });

  it('after five wrong PINs refuses the digits and shows the wait', async () => {
    await bookPassword.set('b1', '2468');
    await open('/book/b1/unlock');
    for (let attempt = 1; attempt <= 5; attempt += 1) await typePin('0000');
    await eventually(() => expect(status()).toMatch(/^Too many wrong attempts\. Try again in 0:(30|29)\.$/));
    expect(key('2').disabled).toBe(true);
    expect(bookPassword.isUnlocked('b1')).toBe(false);
  });

  it('when the protection read hangs, reports the failure after the time limit and still asks for six digits', async () => {
    await bookPassword.set('b1', '2468');
    const read = preferencesStorage.get.bind(preferencesStorage);
    vi.spyOn(preferencesStorage, 'get').mockImplementation((name) => (name === PROTECTED_BOOKS_KEY ? new Promise(() => undefined) : read(name)));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      await open('/book/b1/unlock');
      expect(key('1').disabled).toBe(true);
      await act(async () => vi.advanceTimersByTimeAsync(8_000));
    } finally {
      vi.useRealTimers();
    }
    await eventually(() => expect(status()).toBe('Could not update the secret bookshelf.'));
    expect(dots()).toBe('0/6');
    expect(text()).toContain('Unlock secret bookshelf');
  });
});

describe('the privacy route', () => {
  it('sets a PIN entered twice: a mismatch asks again, the match protects and locks the book and goes back', async () => {
    await open('/book/b1/settings/privacy');
    await eventually(() => expect(text()).toContain('Create a secret bookshelf PIN'));
    await act(async () => document.querySelector<HTMLButtonElement>('[role="tab"][aria-selected="false"]')!.click());
    await eventually(() => expect(dots()).toBe('0/4'));

    await typePin('1357');
    await eventually(() => expect(text()).toContain('Enter your PIN again'));
    expect(document.querySelector('[role="tablist"]')).toBeNull();
    await typePin('1358');
    await eventually(() => expect(status()).toBe('The passwords do not match.'));
    expect(text()).toContain('Enter your PIN again');
    expect(await bookPassword.exists('b1')).toBe(false);

    await typePin('1357');
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(await listed()).toEqual(['b1']);
    expect(JSON.parse((await preferencesStorage.get(`${BOOK_PASSWORD_KEY_PREFIX}b1`))!).pinLength).toBe(4);
    expect(bookPassword.isUnlocked('b1')).toBe(false);
    expect(await bookPassword.unlock('b1', '1357')).toBe(true);
  });

  it('a Touch ID success while creating only changes the description; the book is not protected yet', async () => {
    await open('/book/b1/settings/privacy');
    await eventually(() => expect(text()).toContain('Create a secret bookshelf PIN'));
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(text()).toContain('Biometric verification completed. Continue setting your PIN.'));
    expect(await bookPassword.exists('b1')).toBe(false);
    expect(text()).toContain('Create a secret bookshelf PIN');
  });

  it('asks for the current PIN first, then offers change and disable with the keypad off; a change replaces the PIN', async () => {
    await bookPassword.set('b1', '246813');
    await open('/book/b1/settings/privacy');
    await eventually(() => expect(dots()).toBe('0/6'));
    expect(text()).toContain('Unlock secret bookshelf');
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(text()).toContain('Confirm the current password before changing or removing it.'));

    await typePin('246813');
    await eventually(() => expect(text()).toContain('Secret bookshelf settings'));
    expect(key('1').disabled).toBe(true);
    expect(button('Disable secret bookshelf')).toBeTruthy();

    await act(async () => button('Change password').click());
    await eventually(() => expect(text()).toContain('Create a secret bookshelf PIN'));
    await typePin('975310');
    await eventually(() => expect(text()).toContain('Enter your PIN again'));
    await typePin('975310');
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(await bookPassword.unlock('b1', '246813')).toBe(false);
    expect(await bookPassword.unlock('b1', '975310')).toBe(true);
    expect(await listed()).toEqual(['b1']);
  });

  it('disabling removes the book from the list and deletes its record', async () => {
    await bookPassword.set('b2', '1234');
    await bookPassword.set('b1', '4321');
    await open('/book/b1/settings/privacy');
    await typePin('0000');
    await eventually(() => expect(status()).toBe('The password is incorrect.'));
    await typePin('4321');
    await eventually(() => expect(text()).toContain('Secret bookshelf settings'));
    await act(async () => button('Disable secret bookshelf').click());
    await eventually(() => expect(where()).toBe('/book/b1'));
    expect(await listed()).toEqual(['b2']);
    expect(await preferencesStorage.get(`${BOOK_PASSWORD_KEY_PREFIX}b1`)).toBeNull();
    expect(await bookPassword.exists('b1')).toBe(false);
  });
});
