// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, Outlet, RouterProvider } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';
import { APP_PASSWORD_KEY } from '../appPassword';
import { AppSecurityProvider } from '../AppSecurityProvider';
import { BiometricProvider } from '../BiometricProvider';
import { PermissionProvider } from '../PermissionProvider';
import { appPassword, biometricSetting } from '../stores';
import { installTouchIdShell, promptsShown } from '../testing';
import { AppPasswordSetupScreen } from './AppPasswordSetupScreen';
import { AppSecurityGate } from './AppSecurityGate';
import { AppUnlockScreen } from './AppUnlockScreen';
import { ResetPasswordScreen } from './ResetPasswordScreen';
import { PasswordSetupRouteGate, PasswordUnlockRouteGate } from './securityRouteGates';

// The screens use the application's stores, whose records take the full slow verifier.
vi.setConfig({ testTimeout: 30_000 });
const view = useTestRoot();
// Verifying a secret takes a while on a busy machine.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
let router: ReturnType<typeof createMemoryRouter>;
let shell: FakeShellControl;
let opened = 0;

// The application's providers and the routes of the app lock, with two library pages behind the gate.
async function open(path: string) {
  router = createMemoryRouter([
    {
      element: (
        <LifecycleProvider><OverlayProvider><AppSecurityProvider><PermissionProvider><BiometricProvider>
          <Outlet />
        </BiometricProvider></PermissionProvider></AppSecurityProvider></OverlayProvider></LifecycleProvider>
      ),
      children: [
        { path: '/security/unlock', element: <PasswordUnlockRouteGate><AppUnlockScreen /></PasswordUnlockRouteGate> },
        { path: '/security/setup-password', element: <PasswordSetupRouteGate><AppPasswordSetupScreen /></PasswordSetupRouteGate> },
        { path: '/auth/reset-password', element: <ResetPasswordScreen /> },
        {
          element: <AppSecurityGate><Outlet /></AppSecurityGate>,
          children: [
            { path: '/library', element: <p>Library page</p> },
            { path: '/book/:bookId', element: <p>Book page</p> },
          ],
        },
      ],
    },
  ], { initialEntries: [path] });
  // A fresh tree each time, as a reload gives.
  await act(async () => view.root.render(<RouterProvider key={(opened += 1)} router={router} />));
}

const where = () => router.state.location.pathname + router.state.location.search;
const text = () => document.body.textContent ?? '';
const key = (label: string) => {
  const button = [...document.querySelectorAll<HTMLButtonElement>('[data-testid="pin-keypad"] button')].find((b) => b.getAttribute('aria-label') === label);
  if (!button) throw new Error(`no key ${label}`);
  return button;
};
async function typePin(pin: string) {
  for (const digit of pin) {
    await eventually(() => expect(key(digit).disabled).toBe(false));
    await act(async () => key(digit).click());
  }
}
const dots = () => document.querySelector('[data-testid="pin-dots"]')?.getAttribute('aria-label');

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(async () => {
  localStorage.clear();
  appPassword.lock();
  shell = installTouchIdShell();
});
afterEach(() => uninstallFakeShell());

async function storedPassword(secret: string) {
  await appPassword.set(secret);
  appPassword.lock();
}

describe('the unlock screen', () => {
  it('takes a locked library path to the unlock route and, after the right PIN, back to that path', async () => {
    await storedPassword('4821');
    await open('/book/b1');
    await eventually(() => expect(where()).toBe('/security/unlock?returnTo=%2Fbook%2Fb1'));
    await eventually(() => expect(dots()).toBe('0/4'));
    expect(text()).toContain('Locked');
    expect(text()).toContain('4 digits');

    // A wrong PIN clears the dots and says so; the fourth digit submits.
    await typePin('1111');
    await eventually(() => expect(text()).toContain('The password is incorrect.'));
    expect(dots()).toBe('0/4');
    // The dialog cannot be dismissed.
    await act(async () => document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(where()).toContain('/security/unlock');

    await typePin('4821');
    await eventually(() => expect(where()).toBe('/book/b1'));
    await eventually(() => expect(text()).toContain('Book page'));
    expect(appPassword.isUnlocked()).toBe(true);
  });

  it('opens the Touch ID prompt once by itself; a cancel shows nothing and the key starts it again', async () => {
    await storedPassword('123456');
    await biometricSetting.setEnabled(true);
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'cancelled' } });
    await open('/security/unlock?returnTo=%2Fbook%2Fb2');
    await eventually(() => expect(promptsShown(shell)).toHaveLength(1));
    expect(text()).toContain('Unlock with your password or biometrics.');
    expect(document.querySelector('[data-testid="pin-status"]')?.textContent).toBe('6 digits');
    expect(where()).toContain('/security/unlock');

    shell.answer('authenticate_biometric', { result: { success: true, reason: null } });
    await eventually(() => expect(key('Unlock with biometrics').disabled).toBe(false));
    await act(async () => key('Unlock with biometrics').click());
    await eventually(() => expect(where()).toBe('/book/b2'));
    expect(promptsShown(shell)).toHaveLength(2);
  });

  it('shows the failure text of Touch ID, and asks to switch it on in the settings when it is off', async () => {
    await storedPassword('123456');
    await biometricSetting.setEnabled(true);
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'lockout' } });
    await open('/security/unlock');
    const status = () => document.querySelector('[data-testid="pin-status"]')?.textContent;
    await eventually(() => expect(status()).toBe(i18n.t('security.biometric.failure.lockout')));
    // Without the switch no key is offered and the description asks for the password.
    await biometricSetting.setEnabled(false);
    await open('/security/unlock');
    await eventually(() => expect(dots()).toBe('0/6'));
    expect(text()).toContain('Password');
    expect(key('Unlock with biometrics').disabled).toBe(true);
  });

  it('sends an unlocked or unprotected app on to the safe returnTo, and an unsafe one to the library', async () => {
    await open('/security/unlock?returnTo=%2Fbook%2Fb3');
    await eventually(() => expect(where()).toBe('/book/b3'));
    for (const unsafe of ['//evil.example', 'https://evil.example', '/a?next=https://x', '/\\evil.example', 'book']) {
      await open(`/security/unlock?returnTo=${encodeURIComponent(unsafe)}`);
      await eventually(() => expect(where()).toBe('/library'));
    }
  });

  it('offers to reset a damaged record instead of locking the writer out', async () => {
    localStorage.setItem(`tavrin.preferences.${APP_PASSWORD_KEY}`, '{"salt":"s"}');
    await open('/library');
    await eventually(() => expect(where()).toBe('/security/unlock?returnTo=%2Flibrary'));
    await eventually(() => expect(document.querySelector('[data-testid="damaged-record"]')).not.toBeNull());
    await act(async () => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Reset app lock')!.click());
    await eventually(() => expect(text()).toContain('Library page'));
    expect(where()).toBe('/library');
    expect(localStorage.getItem(`tavrin.preferences.${APP_PASSWORD_KEY}`)).toBeNull();
  });
});

describe('the first-password setup', () => {
  it('asks twice; a different confirmation says so and waits for it again, without the length choice', async () => {
    await open('/security/setup-password?returnTo=%2Fbook%2Fb4');
    await eventually(() => expect(text()).toContain('Create an app lock password'));
    await act(async () => [...document.querySelectorAll('button')].find((b) => b.textContent === '4 digits')!.click());
    await typePin('2580');
    await eventually(() => expect(text()).toContain('Enter your PIN again'));
    expect(document.querySelector('[role="tablist"]')).toBeNull();
    await typePin('2581');
    await eventually(() => expect(text()).toContain('The passwords do not match.'));
    await typePin('2580');
    await eventually(() => expect(where()).toBe('/book/b4'));
    expect(appPassword.isUnlocked()).toBe(true);
    expect(await appPassword.getPinLength()).toBe(4);
  });

  it('sends a device that has a password to the unlock route, which goes on when the app is unlocked', async () => {
    await appPassword.set('123456');
    await open('/security/setup-password?returnTo=%2Fbook%2Fb5');
    await eventually(() => expect(where()).toBe('/book/b5'));
  });
});

describe('the reset-password page', () => {
  it.each([
    ['/auth/reset-password?token=abc', 'The password reset link was verified.'],
    ['/auth/reset-password', 'This password reset link is invalid or incomplete.'],
  ])('%s shows %j', async (path, message) => {
    await open(path);
    expect(text()).toContain('Reset password');
    expect(text()).toContain(message);
  });
});
