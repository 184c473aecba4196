// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';
import { BIOMETRIC_ENABLED_KEY } from './biometricSetting';
import { BiometricProvider, useBiometric, type BiometricValue } from './BiometricProvider';
import { createBiometricUnlockUseCase } from './biometricUnlock';
import { PermissionProvider } from './PermissionProvider';
import { createSecurityStores, installTouchIdShell, promptsShown } from './testing';
import { biometricAuthenticator } from './touchId';

const view = useTestRoot();
// Verifying a secret takes a while on a busy machine.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
const setting = () => localStorage.getItem(`tavrin.preferences.${BIOMETRIC_ENABLED_KEY}`);
const press = (label: string) => act(async () => {
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent === label);
  if (!button) throw new Error(`no button ${label}`);
  button.click();
});

let shell: FakeShellControl;
let stores: ReturnType<typeof createSecurityStores>;
let touchId: BiometricValue;

function Capture() {
  touchId = useBiometric();
  return null;
}

async function mount() {
  await act(async () => view.root.render(
    <OverlayProvider>
      <LifecycleProvider>
        <PermissionProvider>
          <BiometricProvider setting={stores.setting} session={stores.app} books={stores.books}><Capture /></BiometricProvider>
        </PermissionProvider>
      </LifecycleProvider>
    </OverlayProvider>,
  ));
  await eventually(() => expect(touchId.ready).toBe(true));
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  shell = installTouchIdShell();
  stores = createSecurityStores();
});
afterEach(() => uninstallFakeShell());

describe('the Touch ID use case', () => {
  it('enables only on an unlocked app after a prompt, and unlocks only while switched on', async () => {
    const useCase = createBiometricUnlockUseCase(biometricAuthenticator, stores.setting, stores.app);
    const prompt = { message: 'Unlock', cancelLabel: 'Use password' };
    expect(await useCase.enable(prompt)).toEqual({ success: false, reason: 'failed' });
    expect(await useCase.unlock(prompt)).toEqual({ success: false, reason: 'not-available' });
    expect(promptsShown(shell)).toEqual([]);

    await stores.app.set('123456');
    expect(await useCase.enable(prompt)).toEqual({ success: true, reason: null });
    expect(setting()).toBe('true');
    stores.app.lock();
    expect(await useCase.unlock(prompt)).toEqual({ success: true, reason: null });
    expect(stores.app.isUnlocked()).toBe(true);
    expect(promptsShown(shell)).toHaveLength(2);

    // No prompt where the availability allows no attempt.
    shell.answer('biometric_availability', { result: { available: false, kinds: ['fingerprint'], reason: 'not-enrolled' } });
    stores.app.lock();
    expect(await useCase.unlock(prompt)).toEqual({ success: false, reason: 'not-enrolled' });
    expect(promptsShown(shell)).toHaveLength(2);
  });
});

describe('BiometricProvider', () => {
  it('turns a stored switch off when no app password exists', async () => {
    localStorage.setItem(`tavrin.preferences.${BIOMETRIC_ENABLED_KEY}`, 'true');
    await mount();
    expect(touchId.enabled).toBe(false);
    expect(touchId.availability).toEqual({ available: true, kinds: ['fingerprint'], reason: null });
    expect(setting()).toBeNull();
  });

  it('answers "Not now" in the consent modal with a cancel and no prompt; "Continue" prompts and switches on', async () => {
    await stores.app.set('123456');
    await mount();
    let answer: Promise<unknown> = Promise.resolve();
    await act(async () => {
      answer = touchId.setEnabled(true);
    });
    expect(document.body.textContent).toContain('Use biometric authentication');
    await press('Not now');
    await expect(answer).resolves.toEqual({ success: false, reason: 'cancelled' });
    expect(promptsShown(shell)).toEqual([]);
    expect(touchId.enabled).toBe(false);

    await act(async () => {
      answer = touchId.setEnabled(true);
    });
    await press('Continue');
    await expect(answer).resolves.toEqual({ success: true, reason: null });
    expect(promptsShown(shell)).toEqual([{
      localizedReason: 'Authenticate to unlock the app and protect your private notes.', cancelLabel: 'Use password',
    }]);
    await eventually(() => expect(touchId.enabled).toBe(true));
    expect(setting()).toBe('true');

    await act(async () => {
      await touchId.setEnabled(false);
    });
    expect(touchId.enabled).toBe(false);
    expect(setting()).toBeNull();
  });

  it('asks directly without the modal, and a cancelled prompt leaves the switch off', async () => {
    await stores.app.set('123456');
    shell.answer('authenticate_biometric', { result: { success: false, reason: 'cancelled' } });
    await mount();
    let result: unknown;
    await act(async () => {
      result = await touchId.setEnabled(true, { showRationale: false });
    });
    expect(result).toEqual({ success: false, reason: 'cancelled' });
    expect(promptsShown(shell)).toHaveLength(1);
    expect(setting()).toBeNull();
  });

  it('shows availability "failed" and no Touch ID when the availability command fails', async () => {
    await stores.app.set('123456');
    await stores.setting.setEnabled(true);
    shell.answer('biometric_availability', { error: 'Touch ID unavailable' });
    await mount();
    expect(touchId).toMatchObject({ enabled: false, availability: { available: false, kinds: [], reason: 'failed' } });
    shell.answer('biometric_availability', null);
    shell.answer('biometric_availability', { result: { available: true, kinds: ['fingerprint'], reason: null } });
    await act(async () => touchId.refresh());
    expect(touchId.enabled).toBe(true);
  });

  it('refuses to be used outside its provider', async () => {
    const Lonely = () => {
      useBiometric();
      return null;
    };
    await expect(act(async () => view.root.render(<Lonely />))).rejects.toThrow('useBiometric must be used inside BiometricProvider');
  });
});
