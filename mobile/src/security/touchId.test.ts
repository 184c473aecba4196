import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { supportedLocales } from '@/i18n/locales';
import {
  biometricAuthenticator,
  biometricFailureKey,
  biometricFailureReasons,
  canAttemptBiometricAuthentication,
  type BiometricAvailability,
} from './touchId';

type Answer = { result?: unknown; error?: string };

// A shell as the page sees it: the injected object, answering each command as scripted.
function installShell(answers: Record<string, Answer>) {
  const calls: { name: string; args: unknown }[] = [];
  (globalThis as Record<string, unknown>).__TAVRIN_INTERNALS__ = {
    invoke(name: string, args: object) {
      calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
      const answer = answers[name];
      if (!answer) return Promise.reject(`unknown command ${name}`);
      return answer.error !== undefined ? Promise.reject(answer.error) : Promise.resolve(answer.result);
    },
    registerChannel: () => 1,
    unregisterChannel: () => {},
    deliver: () => {},
  };
  return calls;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__TAVRIN_INTERNALS__;
});

describe('biometricAuthenticator', () => {
  it('answers outside the shell without calling anything', async () => {
    await expect(biometricAuthenticator.getAvailability()).resolves.toEqual({
      available: false,
      kinds: [],
      reason: 'unsupported-platform',
    });
    await expect(biometricAuthenticator.authenticate('Unlock', 'Cancel')).resolves.toEqual({
      success: false,
      reason: 'not-available',
    });
  });

  it('calls the two commands inside the shell and answers their records', async () => {
    const calls = installShell({
      biometric_availability: { result: { available: true, kinds: ['fingerprint'], reason: null } },
      authenticate_biometric: { result: { success: false, reason: 'cancelled' } },
    });
    await expect(biometricAuthenticator.getAvailability()).resolves.toEqual({
      available: true,
      kinds: ['fingerprint'],
      reason: null,
    });
    await expect(biometricAuthenticator.authenticate('Unlock your library', 'Use password')).resolves.toEqual({
      success: false,
      reason: 'cancelled',
    });
    expect(calls).toEqual([
      { name: 'biometric_availability', args: {} },
      { name: 'authenticate_biometric', args: { localizedReason: 'Unlock your library', cancelLabel: 'Use password' } },
    ]);
  });

  it('rejects when the command fails or answers something else', async () => {
    installShell({
      biometric_availability: { result: { available: 'yes', kinds: [], reason: null } },
      authenticate_biometric: { error: 'missing argument `cancelLabel`' },
    });
    await expect(biometricAuthenticator.getAvailability()).rejects.toThrow('Unexpected answer from biometric_availability');
    await expect(biometricAuthenticator.authenticate('Unlock', 'Cancel')).rejects.toBe('missing argument `cancelLabel`');
  });
});

describe('canAttemptBiometricAuthentication', () => {
  it.each<[BiometricAvailability, boolean]>([
    [{ available: true, kinds: ['fingerprint'], reason: null }, true],
    [{ available: false, kinds: ['fingerprint'], reason: 'cancelled' }, true],
    [{ available: false, kinds: ['fingerprint'], reason: 'not-interactive' }, true],
    [{ available: false, kinds: ['fingerprint'], reason: 'lockout' }, false],
    [{ available: false, kinds: [], reason: 'unsupported-platform' }, false],
    [{ available: false, kinds: [], reason: null }, false],
  ])('%j -> %s', (availability, expected) => {
    expect(canAttemptBiometricAuthentication(availability)).toBe(expected);
  });
});

describe('biometricFailureKey', () => {
  beforeAll(async () => {
    await baseI18nInitialization;
  });

  const english: Record<string, string> = {
    'unsupported-platform': 'Biometrics are not supported here.',
    'missing-hardware': 'No biometric hardware is available.',
    'not-enrolled': 'Register your biometrics in device settings.',
    disconnected: 'Check the connection to your Touch ID device.',
    lockout: 'Biometrics are locked. Unlock with your device password and try again.',
    'passcode-not-set': 'Set a login password in device settings.',
    'not-interactive': 'Activate the app and try authentication again.',
    'not-available': 'Biometrics could not start. Please try again.',
    failed: 'Biometrics did not match. Try again or enter your password.',
    cancelled: 'Authentication was canceled. Try again or enter your password.',
  };

  it('names the message of a reason, and of "not-available" when there is none', () => {
    expect(biometricFailureKey('lockout')).toBe('security.biometric.failure.lockout');
    expect(biometricFailureKey(null)).toBe('security.biometric.failure.not-available');
    expect(biometricFailureKey(undefined)).toBe('security.biometric.failure.not-available');
  });

  it('knows every reason either command can answer', () => {
    const native = ['not-available', 'failed', 'passcode-not-set', 'missing-hardware', 'not-enrolled', 'lockout',
      'cancelled', 'not-interactive', 'disconnected'];
    expect([...biometricFailureReasons].sort()).toEqual([...native, 'unsupported-platform'].sort());
  });

  it('translates every reason in English as written', () => {
    for (const reason of biometricFailureReasons) {
      expect(i18n.t(biometricFailureKey(reason), { lng: 'en' })).toBe(english[reason]);
    }
  });

  it.each(supportedLocales.filter((locale) => locale !== 'en'))('translates every reason into %s in its own words', (lng) => {
    for (const reason of biometricFailureReasons) {
      const key = biometricFailureKey(reason);
      expect(i18n.exists(key, { lng, fallbackLng: false })).toBe(true);
      expect(i18n.t(key, { lng })).not.toBe(english[reason]);
    }
  });
});
