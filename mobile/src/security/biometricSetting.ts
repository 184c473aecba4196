import type { StringStore } from '@/storage/stringStore';

/** Storage key of the Touch ID switch of the app lock: "true" when on, absent when off. */
export const BIOMETRIC_ENABLED_KEY = 'security.biometric-enabled.v1';

/** The stored Touch ID switch. It also governs Touch ID for books: off means no Touch ID unlock anywhere. */
export interface BiometricSetting {
  /** True only when "true" is stored; any other value reads as off. */
  isEnabled(): Promise<boolean>;
  /** On stores "true"; off removes the key. */
  setEnabled(enabled: boolean): Promise<void>;
}

/** The Touch ID switch kept in `storage`. */
export function createBiometricSetting(storage: StringStore): BiometricSetting {
  return {
    isEnabled: async () => (await storage.get(BIOMETRIC_ENABLED_KEY)) === 'true',
    setEnabled: (enabled) => (enabled ? storage.set(BIOMETRIC_ENABLED_KEY, 'true') : storage.remove(BIOMETRIC_ENABLED_KEY)),
  };
}
