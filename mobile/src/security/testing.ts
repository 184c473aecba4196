// Fixtures of the app lock's tests: the stores built as the application builds them, over the page's real
// preference storage (tests run in happy-dom), with Touch ID reached through a fake shell's commands.
import { installFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { preferencesStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';
import { createAppPasswordStore } from './appPassword';
import { createAttemptLimiter } from './attemptLimit';
import { createBiometricSetting } from './biometricSetting';
import { createBookPasswordStore } from './bookPassword';
import { createSecretRecords } from './secretRecords';
import { biometricAuthenticator, type BiometricAuthenticationResult, type BiometricAvailability } from './touchId';

/**
 * A fresh set of stores over `storage`; a new set over the same storage is what a reload sees. New records take
 * `iterations` (fewer than the product's, so that tests running side by side stay quick; each record keeps its count).
 */
export function createSecurityStores(storage: StringStore = preferencesStorage, iterations = 10_000) {
  const limiter = createAttemptLimiter(storage);
  const records = createSecretRecords({ storage, limiter, iterations });
  const setting = createBiometricSetting(storage);
  return {
    records,
    setting,
    app: createAppPasswordStore(records),
    books: createBookPasswordStore({ records, storage, biometrics: biometricAuthenticator, biometricSetting: setting }),
  };
}

/** The availability of a Mac whose Touch ID is ready. */
export const TOUCH_ID_READY: BiometricAvailability = { available: true, kinds: ['fingerprint'], reason: null };

/** Installs a shell whose Touch ID commands answer `availability` and then `result`. */
export function installTouchIdShell(
  availability: BiometricAvailability = TOUCH_ID_READY, result: BiometricAuthenticationResult = { success: true, reason: null },
): FakeShellControl {
  return installFakeShell({
    answers: { biometric_availability: { result: availability }, authenticate_biometric: { result } },
  });
}

/** The prompts the shell was asked to show, as their arguments. */
export function promptsShown(shell: FakeShellControl): Record<string, unknown>[] {
  return shell.calls.filter((call) => call.name === 'authenticate_biometric').map((call) => call.args);
}

/** `storage` with reads of `key` that never answer. */
export function withHangingRead(storage: StringStore, key: string): StringStore {
  return { ...storage, get: (k) => (k === key ? new Promise<string | null>(() => undefined) : storage.get(k)) };
}
