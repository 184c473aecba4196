import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { changeAppPassword, removeAppPassword, unlockApp } from '../appPasswordActions';
import { formatWait, useAppPinLength, useAttemptWait } from '../appPasswordHooks';
import { UnlockAttemptsLimitedError } from '../attemptLimit';
import { BookPinModal } from '../pin/BookPinModal';
import { appPassword } from '../stores';

/** What the password action modal does once the current password was verified. */
export type AppPasswordAction = 'change' | 'remove';
/** Where the action stands: the current password, then (for a change) the new one twice. */
export type AppPasswordActionStage = 'current' | 'new' | 'confirm';

// Long enough for the last dot to show before the keypad turns busy.
const LAST_DOT_MS = 150;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const DIGITS = /^[0-9]+$/;

/** The state of changing or removing the app password: verify the current one, then take the new one twice. */
export function useAppPasswordAction(action: AppPasswordAction, onSaved: () => void) {
  const { t } = useTranslation();
  const storedLength = useAppPinLength();
  const wait = useAttemptWait(appPassword.blockedUntil);
  const [stage, setStage] = useState<AppPasswordActionStage>('current');
  const [newLength, setNewLength] = useState<4 | 6>(6);
  const [value, setValue] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [currentPin, setCurrentPin] = useState<string | null>(null);
  const [newPin, setNewPin] = useState<string | null>(null);
  const submitting = useRef(false);
  const mounted = useRef(true);
  useEffect(() => () => {
    mounted.current = false;
  }, []);

  const pinLength: 4 | 6 = stage === 'current' ? storedLength ?? 6 : newLength;
  const waiting = stage === 'current' && wait.retryAt !== null;

  const refuse = async (failure?: unknown) => {
    setValue('');
    const retryAt = failure instanceof UnlockAttemptsLimitedError ? failure.retryAt : await appPassword.blockedUntil().catch(() => null);
    if (!mounted.current) return;
    if (retryAt !== null) wait.show(retryAt);
    else setError(t('security.appPassword.incorrect'));
  };

  const verifyCurrent = async (entry: string) => {
    const verified = action === 'remove' ? await removeAppPassword(entry) : await unlockApp(entry);
    if (!verified) {
      await refuse();
      return;
    }
    if (action === 'remove') {
      onSaved();
      return;
    }
    setCurrentPin(entry);
    setStage('new');
    setValue('');
  };

  const confirm = async (entry: string) => {
    if (entry !== newPin || currentPin === null) {
      setError(t('security.appPassword.mismatch'));
      setValue('');
      return;
    }
    if (!(await changeAppPassword(currentPin, entry))) {
      if (!mounted.current) return;
      setError(t('security.appPassword.incorrect'));
      setStage('current');
      setValue('');
      return;
    }
    setCurrentPin(null);
    setNewPin(null);
    onSaved();
  };

  const complete = async (entry: string) => {
    submitting.current = true;
    setBusy(true);
    try {
      await pause(LAST_DOT_MS);
      if (stage === 'current') await verifyCurrent(entry);
      else if (stage === 'new') {
        setNewPin(entry);
        setStage('confirm');
        setValue('');
      } else await confirm(entry);
    } catch (failure) {
      if (!mounted.current) return;
      if (failure instanceof UnlockAttemptsLimitedError) await refuse(failure);
      else {
        setError(t('security.appPassword.saveFailed'));
        setValue('');
      }
    } finally {
      submitting.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  return {
    stage, pinLength, value, busy,
    error: waiting ? t('security.appPassword.tooManyAttempts', { time: formatWait(wait.secondsLeft) }) : error,
    /** True while a wait after too many wrong secrets refuses the digits. */
    entryDisabled: waiting,
    /** True while the stored length is still read in the first stage. */
    lengthUnknown: stage === 'current' && storedLength === null,
    change(next: string) {
      if (submitting.current || waiting) return;
      setValue(next);
      setError(null);
      if (next.length === pinLength && DIGITS.test(next)) void complete(next);
    },
    changePinLength(length: 4 | 6) {
      if (stage !== 'new' || submitting.current) return;
      setNewLength(length);
      setValue('');
      setError(null);
    },
    /** Closing is refused while a PIN is checked or saved. */
    canClose: () => !submitting.current,
  };
}

/** Props of `AppPasswordActionModal`. */
export interface AppPasswordActionModalProps {
  action: AppPasswordAction;
  onSaved: () => void;
  onClose: () => void;
}

const CURRENT_TITLES: Record<AppPasswordAction, string> = {
  change: 'security.appPassword.currentTitle',
  remove: 'security.appPassword.removeTitle',
};

/** Changes or removes the app password on the PIN keypad, after the current password. */
export function AppPasswordActionModal({ action, onSaved, onClose }: AppPasswordActionModalProps) {
  const { t } = useTranslation();
  const state = useAppPasswordAction(action, onSaved);
  const title = state.stage === 'current' ? CURRENT_TITLES[action] : state.stage === 'new' ? 'security.appPassword.create' : 'security.bookPin.confirm';
  return (
    <BookPinModal
      title={t(title)}
      description={t(state.stage === 'current' ? 'security.appPassword.currentDescription' : 'security.appPassword.pinDescription')}
      pinLength={state.pinLength}
      onPinLengthChange={state.stage === 'new' && !state.busy ? state.changePinLength : undefined}
      value={state.value}
      error={state.error}
      busy={state.busy || state.lengthUnknown}
      entryDisabled={state.entryDisabled}
      onChange={state.change}
      onClose={() => {
        if (state.canClose()) onClose();
      }}
    />
  );
}
