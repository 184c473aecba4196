// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { preferencesStorage } from '@/storage/stores';
import { useTestRoot } from '@/testing/reactRoot';
import { APP_LOCK_DELAY_KEY, APP_LOCK_TIMING_KEY } from '../appLockTiming';
import { BiometricProvider, useBiometric } from '../BiometricProvider';
import { BIOMETRIC_ENABLED_KEY } from '../biometricSetting';
import { PermissionProvider } from '../PermissionProvider';
import { appPassword, biometricSetting } from '../stores';
import { installTouchIdShell, promptsShown } from '../testing';
import { AppLockSettingsContent } from './AppLockSettingsContent';

// The panel uses the application's stores, whose records take the full slow verifier.
vi.setConfig({ testTimeout: 60_000 });
const view = useTestRoot();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
let shell: FakeShellControl;
let cancelled = 0;
let saved = 0;

function Panel() {
  const biometric = useBiometric();
  return <AppLockSettingsContent biometric={biometric} onCancel={() => (cancelled += 1)} onSaved={() => (saved += 1)} />;
}

async function open() {
  await act(async () => view.root.render(
    <LifecycleProvider><OverlayProvider><PermissionProvider><BiometricProvider>
      <Panel />
    </BiometricProvider></PermissionProvider></OverlayProvider></LifecycleProvider>,
  ));
}

const text = () => document.body.textContent ?? '';
const status = () => document.querySelector('[data-testid="pin-status"]')?.textContent;
const key = (label: string) => {
  const found = [...document.querySelectorAll<HTMLButtonElement>('[data-testid="pin-keypad"] button')].find((b) => b.getAttribute('aria-label') === label);
  if (!found) throw new Error(`no key ${label}`);
  return found;
};
const button = (label: string) => {
  const found = [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === label || b.getAttribute('aria-label') === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
};
const toggle = () => document.querySelector<HTMLButtonElement>('[data-testid="biometric-row"] [role="switch"]')!;
async function typePin(pin: string) {
  for (const digit of pin) {
    await eventually(() => expect(key(digit).disabled).toBe(false));
    await act(async () => key(digit).click());
  }
}
const escape = () => act(async () => {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
});
const management = () => document.querySelector('[data-testid="app-lock-management"]');

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  appPassword.lock();
  cancelled = 0;
  saved = 0;
  shell = installTouchIdShell();
});
afterEach(() => uninstallFakeShell());

// An app password set and verified in this page, as when the writer opens the settings.
async function unlockedWith(secret: string) {
  await appPassword.set(secret);
}

describe('without a password', () => {
  it('shows the setup modal; cancelling it calls onCancel', async () => {
    await open();
    await eventually(() => expect(text()).toContain('Create an app lock password'));
    await escape();
    expect(cancelled).toBe(1);
  });

  it('after the first password offers Touch ID; "Set password again" runs the change and returns to the offer', async () => {
    await open();
    await eventually(() => expect(text()).toContain('Create an app lock password'));
    await typePin('112233');
    await eventually(() => expect(text()).toContain('Enter your PIN again'));
    await typePin('112233');
    await eventually(() => expect(text()).toContain('You can also open with biometrics'));
    expect(appPassword.isUnlocked()).toBe(true);

    await act(async () => button('Set password again').click());
    await eventually(() => expect(text()).toContain('Confirm current password'));
    await typePin('999999');
    await eventually(() => expect(status()).toBe('The password is incorrect.'));
    expect(text()).toContain('Confirm current password');
    await typePin('112233');
    await eventually(() => expect(text()).toContain('Create an app lock password'));
    await typePin('4455');
    // Six dots are the default; the four typed wait for two more.
    expect(text()).toContain('Create an app lock password');
    await typePin('66');
    await eventually(() => expect(text()).toContain('Enter your PIN again'));
    await typePin('445566');
    await eventually(() => expect(text()).toContain('You can also open with biometrics'));
    appPassword.lock();
    expect(await appPassword.unlock('445566')).toBe(true);

    // Touch ID switched on from the offer, then "Done" shows the sheet with it on.
    await eventually(() => expect(toggle().disabled).toBe(false));
    await act(async () => toggle().click());
    await eventually(() => expect(toggle().getAttribute('aria-checked')).toBe('true'));
    expect(await preferencesStorage.get(BIOMETRIC_ENABLED_KEY)).toBe('true');
    await act(async () => button('Done').click());
    await eventually(() => expect(management()).not.toBeNull());
    expect(text()).toContain('Once when opening the app · Biometrics enabled');
  });
});

describe('the settings sheet', () => {
  it.each([
    ['Periodically and 7 minutes', ['Periodically', '7 min'], 'on-background', '7'],
    ['Once when opening the app', ['Once when opening the app'], 'once-per-launch', '10'],
  ])('stores %s when dismissed', async (_case, choices, timing, delay) => {
    await unlockedWith('123456');
    await preferencesStorage.set(APP_LOCK_TIMING_KEY, 'on-background');
    await preferencesStorage.set(APP_LOCK_DELAY_KEY, '10');
    await open();
    await eventually(() => expect(management()).not.toBeNull());
    await eventually(() => expect(text()).toContain('Lock after entering the background'));
    for (const choice of choices) await act(async () => button(choice).click());
    await escape();
    await eventually(() => expect(saved).toBe(1));
    expect(await preferencesStorage.get(APP_LOCK_TIMING_KEY)).toBe(timing);
    expect(await preferencesStorage.get(APP_LOCK_DELAY_KEY)).toBe(delay);
  });

  it('offers no Touch ID switch-on where the Mac has no sensor', async () => {
    uninstallFakeShell();
    shell = installTouchIdShell({ available: false, kinds: [], reason: 'missing-hardware' });
    await unlockedWith('123456');
    await open();
    await eventually(() => expect(management()).not.toBeNull());
    await eventually(() => expect(toggle().disabled).toBe(true));
    expect(toggle().getAttribute('aria-checked')).toBe('false');
  });

  it('switches Touch ID off at once; a cancelled prompt while switching on puts the switch back with its reason', async () => {
    await unlockedWith('123456');
    await biometricSetting.setEnabled(true);
    await open();
    await eventually(() => expect(toggle().getAttribute('aria-checked')).toBe('true'));
    await act(async () => toggle().click());
    await eventually(() => expect(toggle().getAttribute('aria-checked')).toBe('false'));
    expect(await preferencesStorage.get(BIOMETRIC_ENABLED_KEY)).toBeNull();
    expect(text()).toContain('Once when opening the app · Password enabled');

    // Switched on but the prompt is cancelled: the switch goes back with the reason shown.
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'cancelled' } });
    await act(async () => toggle().click());
    await eventually(() => expect(toggle().getAttribute('aria-checked')).toBe('false'));
    expect(text()).toContain(i18n.t('security.biometric.failure.cancelled'));
    expect(promptsShown(shell)).toHaveLength(1);
  });

  it('a cancelled prompt while saving keeps the sheet open without a message; another failure says the save failed', async () => {
    await unlockedWith('123456');
    // A Touch ID state whose switch-on answers are scripted and whose `enabled` stays off, so the wished switch
    // still differs when the sheet is dismissed.
    const answers = [{ success: true, reason: null }, { success: false, reason: 'cancelled' }, { success: false, reason: 'lockout' }];
    const calls: boolean[] = [];
    const scripted = {
      ready: true, enabled: false, availability: { available: true, kinds: ['fingerprint'], reason: null },
      setEnabled: async (on: boolean) => {
        calls.push(on);
        return answers.shift()!;
      },
      unlock: async () => ({ success: false, reason: 'failed' }),
      authenticate: async () => ({ success: false, reason: 'failed' }),
      unlockBook: async () => ({ success: false, reason: 'failed' }),
      refresh: async () => undefined,
    };
    await act(async () => view.root.render(
      <LifecycleProvider><OverlayProvider>
        <AppLockSettingsContent biometric={scripted} onCancel={() => (cancelled += 1)} onSaved={() => (saved += 1)} />
      </OverlayProvider></LifecycleProvider>,
    ));
    await eventually(() => expect(management()).not.toBeNull());
    await act(async () => toggle().click());
    await eventually(() => expect(toggle().disabled).toBe(false));
    expect(toggle().getAttribute('aria-checked')).toBe('true');

    await escape();
    await eventually(() => expect(calls).toEqual([true, true]));
    await eventually(() => expect(toggle().disabled).toBe(false));
    expect(saved).toBe(0);
    expect(management()).not.toBeNull();
    expect(document.querySelector('[data-testid="app-lock-message"]')).toBeNull();

    await escape();
    await eventually(() => expect(text()).toContain('Could not save app lock settings.'));
    expect(saved).toBe(0);
    expect(await preferencesStorage.get(APP_LOCK_TIMING_KEY)).toBe('once-per-launch');
  });

  it('changing with a wrong current PIN says so and stays at the first stage', async () => {
    await unlockedWith('4821');
    await open();
    await eventually(() => expect(management()).not.toBeNull());
    await act(async () => button('Change password').click());
    await eventually(() => expect(text()).toContain('Enter your current app password to continue.'));
    await typePin('1111');
    await eventually(() => expect(status()).toBe('The password is incorrect.'));
    expect(text()).toContain('Confirm current password');
    await escape();
    await eventually(() => expect(management()).not.toBeNull());
  });

  it('removing with the right PIN ends the panel and the password', async () => {
    await unlockedWith('4821');
    await biometricSetting.setEnabled(true);
    await open();
    await eventually(() => expect(management()).not.toBeNull());
    await act(async () => button('Disable app lock').click());
    await eventually(() => expect(text()).toContain('Remove app password'));
    await typePin('4821');
    await eventually(() => expect(saved).toBe(1));
    expect(await appPassword.exists()).toBe(false);
    // The next refresh of the Touch ID state turns the switch off with the password gone.
    await eventually(async () => expect(await preferencesStorage.get(BIOMETRIC_ENABLED_KEY)).toBeNull());
  });
});
