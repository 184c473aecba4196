import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppPasswordConfigured } from '../appPasswordHooks';
import {
  getAppLockDelayMinutes, getAppLockTiming, setAppLockDelayMinutes, setAppLockTiming, type AppLockDelayMinutes, type AppLockTiming,
} from '../appLockTiming';
import type { BiometricValue } from '../BiometricProvider';
import { biometricFailureKey } from '../touchId';

/** The app lock panel's choices: timing and delay (stored when the sheet closes) and the wished Touch ID switch. */
export function useAppLockSettings(biometric: BiometricValue, onSaved: () => void) {
  const { t } = useTranslation();
  const configured = useAppPasswordConfigured();
  const [timing, setTiming] = useState<AppLockTiming>('once-per-launch');
  const [delayMinutes, setDelayMinutes] = useState<AppLockDelayMinutes>(5);
  const [biometricWished, setBiometricWished] = useState(biometric.enabled);
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [switching, setSwitching] = useState(false);
  const switchRunning = useRef(false);
  const mounted = useRef(true);
  useEffect(() => () => {
    mounted.current = false;
  }, []);

  // The switch follows the Touch ID state whenever that changes.
  useEffect(() => setBiometricWished(biometric.enabled), [biometric.enabled]);

  useEffect(() => {
    Promise.all([getAppLockTiming(), getAppLockDelayMinutes()]).then(([storedTiming, storedDelay]) => {
      if (!mounted.current) return;
      setTiming(storedTiming);
      setDelayMinutes(storedDelay);
    }, () => mounted.current && setMessage(t('security.appPassword.saveFailed')));
  }, [t]);

  const toggleBiometric = async (on: boolean) => {
    if (switchRunning.current) return;
    switchRunning.current = true;
    setBiometricWished(on);
    setSwitching(true);
    setMessage(null);
    try {
      const result = await biometric.setEnabled(on, { showRationale: false });
      if (!result.success && mounted.current) {
        setBiometricWished(biometric.enabled);
        setMessage(t(biometricFailureKey(result.reason)));
      }
    } catch {
      if (mounted.current) {
        setBiometricWished(biometric.enabled);
        setMessage(t('security.biometric.changeFailed'));
      }
    } finally {
      switchRunning.current = false;
      if (mounted.current) setSwitching(false);
    }
  };

  const save = async () => {
    setSaving(true);
    setMessage(null);
    try {
      // The timing goes first: with "once-per-launch" the stored delay stays as it was.
      await setAppLockTiming(timing);
      if (timing === 'on-background') await setAppLockDelayMinutes(delayMinutes);
      if (biometricWished !== biometric.enabled) {
        const result = await biometric.setEnabled(biometricWished, { showRationale: false });
        if (!result.success) {
          // A cancelled prompt keeps the sheet open without a message.
          if (result.reason === 'cancelled') return;
          throw new Error(result.reason ?? 'failed');
        }
      }
      onSaved();
    } catch {
      if (mounted.current) setMessage(t('security.appPassword.saveFailed'));
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  return {
    /** Whether an app password exists; null while unknown. */
    configured,
    timing, setTiming, delayMinutes, setDelayMinutes, biometricWished, message, saving, switching,
    toggleBiometric: (on: boolean) => void toggleBiometric(on),
    save,
  };
}

/** What `useAppLockSettings` gives the panel. */
export type AppLockSettingsState = ReturnType<typeof useAppLockSettings>;
