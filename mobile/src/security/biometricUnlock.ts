import type { AppPasswordStore } from './appPassword';
import type { BiometricSetting } from './biometricSetting';
import {
  canAttemptBiometricAuthentication, type BiometricAuthenticationResult, type BiometricAvailability,
} from './touchId';

/** The texts of the Touch ID prompt: its reason and its cancel button. */
export interface BiometricPrompt {
  message: string;
  cancelLabel: string;
}

/** What the use case needs of Touch ID. */
export interface BiometricAuthenticator {
  getAvailability(): Promise<BiometricAvailability>;
  authenticate(message: string, cancelLabel: string): Promise<BiometricAuthenticationResult>;
}

/** Touch ID for the app lock: switching it on and off, and unlocking the app password session with it. */
export interface BiometricUnlockUseCase {
  getAvailability(): Promise<BiometricAvailability>;
  isEnabled(): Promise<boolean>;
  /** Turns Touch ID on after one successful prompt; only while the app is unlocked. */
  enable(prompt: BiometricPrompt): Promise<BiometricAuthenticationResult>;
  /** Turns Touch ID off. */
  disable(): Promise<void>;
  /** Unlocks the app with Touch ID; only while it is switched on. */
  unlock(prompt: BiometricPrompt): Promise<BiometricAuthenticationResult>;
}

/**
 * Shows the prompt only when the availability allows an attempt; otherwise answers the availability's reason
 * (or "not-available") without a prompt.
 */
export async function authenticateWhenAvailable(
  authenticator: BiometricAuthenticator, { message, cancelLabel }: BiometricPrompt,
): Promise<BiometricAuthenticationResult> {
  const availability = await authenticator.getAvailability();
  if (!canAttemptBiometricAuthentication(availability)) return { success: false, reason: availability.reason ?? 'not-available' };
  return authenticator.authenticate(message, cancelLabel);
}

/** The use case over the authenticator, the stored switch and the app password session. */
export function createBiometricUnlockUseCase(
  authenticator: BiometricAuthenticator, setting: BiometricSetting, session: Pick<AppPasswordStore, 'isUnlocked' | 'unlockTrustedSession'>,
): BiometricUnlockUseCase {
  const authenticateIfPossible = (prompt: BiometricPrompt) => authenticateWhenAvailable(authenticator, prompt);

  return {
    getAvailability: () => authenticator.getAvailability(),
    isEnabled: () => setting.isEnabled(),
    async enable(prompt) {
      if (!session.isUnlocked()) return { success: false, reason: 'failed' };
      const result = await authenticateIfPossible(prompt);
      if (result.success) await setting.setEnabled(true);
      return result;
    },
    disable: () => setting.setEnabled(false),
    async unlock(prompt) {
      if (!(await setting.isEnabled())) return { success: false, reason: 'not-available' };
      const result = await authenticateIfPossible(prompt);
      if (result.success) session.unlockTrustedSession();
      return result;
    },
  };
}
