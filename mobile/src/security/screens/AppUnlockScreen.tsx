import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { unlockApp } from '../appPasswordActions';
import { formatWait, useAppPinLength, useAttemptWait } from '../appPasswordHooks';
import type { AppPasswordRecordState } from '../appPassword';
import { UnlockAttemptsLimitedError } from '../attemptLimit';
import { useBiometric } from '../BiometricProvider';
import { BookPinModal } from '../pin/BookPinModal';
import { appPassword } from '../stores';
import { biometricFailureKey, canAttemptBiometricAuthentication } from '../touchId';
import { useReturnTo } from './returnTo';
import { SecurityScreen } from './SecurityScreen';

// Long enough for the last dot to show before the keypad turns busy.
const LAST_DOT_MS = 150;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function useRecordState(): AppPasswordRecordState | null {
  const [state, setState] = useState<AppPasswordRecordState | null>(null);
  useEffect(() => {
    let mounted = true;
    appPassword.recordState().then((answer) => mounted && setState(answer), () => undefined);
    return () => {
      mounted = false;
    };
  }, []);
  return state;
}

// A stored value that is no record verifies nothing: instead of a lock-out for good, the writer may reset the lock.
// Once it is gone the app has no password, and the route gate goes on to `returnTo`.
function DamagedRecordNotice() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [busy, setBusy] = useState(false);
  const reset = () => {
    setBusy(true);
    appPassword.resetInvalidRecord().catch(() => setBusy(false));
  };
  return (
    <div data-testid="damaged-record" style={{ display: 'flex', flexDirection: 'column', gap: 8, alignItems: 'center', marginTop: 8 }}>
      <AppText as="p" style={{ textAlign: 'center', fontSize: 13, lineHeight: '18px', color: colors.onSurfaceVariant }}>
        {t('security.appPassword.recordInvalid')}
      </AppText>
      <Button label={t('security.appPassword.resetLock')} variant="secondary" size="sm" disabled={busy} onPress={reset} />
    </div>
  );
}

/** The unlock screen: the app password on a keypad that cannot be dismissed, and Touch ID when it is switched on. */
export function AppUnlockScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const returnTo = useReturnTo();
  const biometric = useBiometric();
  const pinLength = useAppPinLength();
  const wait = useAttemptWait(appPassword.blockedUntil);
  const recordState = useRecordState();
  const [value, setValue] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [pinBusy, setPinBusy] = useState(false);
  const [biometricBusy, setBiometricBusy] = useState(false);
  const submitting = useRef(false);
  const autoPromptTried = useRef(false);
  const mounted = useRef(true);
  useEffect(() => () => {
    mounted.current = false;
  }, []);

  const leave = useCallback(() => navigate(returnTo, { replace: true }), [navigate, returnTo]);
  const refused = (retryAt: number | null) => {
    setValue('');
    if (retryAt !== null) wait.show(retryAt);
    else setError(t('security.appPassword.incorrect'));
  };

  const submit = async (secret: string) => {
    if (submitting.current || biometricBusy) return;
    submitting.current = true;
    setPinBusy(true);
    setError(null);
    try {
      await pause(LAST_DOT_MS);
      if (await unlockApp(secret)) {
        leave();
        return;
      }
      // The fifth wrong secret in a row starts a wait: show it at once.
      refused(await appPassword.blockedUntil().catch(() => null));
    } catch (failure) {
      refused(failure instanceof UnlockAttemptsLimitedError ? failure.retryAt : null);
    } finally {
      submitting.current = false;
      if (mounted.current) setPinBusy(false);
    }
  };

  const change = (next: string) => {
    if (pinBusy || biometricBusy || wait.retryAt !== null) return;
    setError(null);
    setValue(next);
    if (pinLength !== null && next.length === pinLength) void submit(next);
  };

  const canOfferBiometric = biometric.ready && biometric.enabled && canAttemptBiometricAuthentication(biometric.availability);

  const unlockWithBiometric = async () => {
    if (!biometric.ready) return;
    if (!biometric.enabled) {
      setError(t('security.biometric.enableInSettings'));
      return;
    }
    if (!canAttemptBiometricAuthentication(biometric.availability)) {
      setError(t(biometricFailureKey(biometric.availability.reason)));
      return;
    }
    setBiometricBusy(true);
    setError(null);
    try {
      const result = await biometric.unlock();
      if (result.success) leave();
      else if (result.reason !== 'cancelled' && mounted.current) setError(t(biometricFailureKey(result.reason)));
    } catch {
      if (mounted.current) setError(t(biometricFailureKey('failed')));
    } finally {
      if (mounted.current) setBiometricBusy(false);
    }
  };

  // Once per screen: the prompt opens by itself as soon as Touch ID is known to be on and available.
  const autoPrompt = useRef(unlockWithBiometric);
  autoPrompt.current = unlockWithBiometric;
  useEffect(() => {
    if (autoPromptTried.current || !biometric.ready || !biometric.enabled || !biometric.availability.available) return;
    autoPromptTried.current = true;
    void autoPrompt.current();
  }, [biometric.ready, biometric.enabled, biometric.availability.available]);

  const waitText = wait.retryAt !== null ? t('security.appPassword.tooManyAttempts', { time: formatWait(wait.secondsLeft) }) : null;
  return (
    <SecurityScreen testId="app-unlock">
      <BookPinModal
        title={t('security.appPassword.lockedHeading')}
        description={t(canOfferBiometric ? 'security.appPassword.lockedDescription' : 'security.appPassword.password')}
        pinLength={pinLength ?? 6}
        value={value}
        error={waitText ?? error}
        busy={pinBusy || biometricBusy || pinLength === null}
        entryDisabled={wait.retryAt !== null}
        dismissible={false}
        onClose={() => undefined}
        onChange={change}
        onBiometric={canOfferBiometric ? () => void unlockWithBiometric() : undefined}
      >
        {recordState === 'invalid' ? <DamagedRecordNotice /> : null}
      </BookPinModal>
    </SecurityScreen>
  );
}
