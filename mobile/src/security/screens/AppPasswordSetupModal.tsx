import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { setupAppPassword } from '../appPasswordActions';
import { BookPinModal } from '../pin/BookPinModal';

// Long enough for the last dot to show before the keypad turns busy.
const LAST_DOT_MS = 150;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The state of the first-password modal: a PIN entered twice, then saved. */
export function useAppPasswordSetup(onSaved: () => void, save: (secret: string) => Promise<void> = setupAppPassword) {
  const { t } = useTranslation();
  const [pinLength, setPinLength] = useState<4 | 6>(6);
  const [value, setValue] = useState('');
  const [first, setFirst] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submitting = useRef(false);
  const mounted = useRef(true);
  useEffect(() => () => {
    mounted.current = false;
  }, []);

  const complete = async (entry: string) => {
    submitting.current = true;
    setBusy(true);
    await pause(LAST_DOT_MS);
    if (first === null) {
      setFirst(entry);
      setValue('');
    } else if (entry !== first) {
      setError(t('security.appPassword.mismatch'));
      setValue('');
    } else {
      try {
        await save(entry);
        onSaved();
      } catch {
        if (mounted.current) {
          setError(t('security.appPassword.saveFailed'));
          setValue('');
        }
      }
    }
    submitting.current = false;
    if (mounted.current) setBusy(false);
  };

  return {
    pinLength, value, error, busy,
    /** True once the first entry is kept and the modal asks for it again. */
    confirming: first !== null,
    change(next: string) {
      if (submitting.current) return;
      setError(null);
      setValue(next);
      if (next.length === pinLength && /^[0-9]+$/.test(next)) void complete(next);
    },
    changePinLength(length: 4 | 6) {
      if (first !== null || submitting.current) return;
      setPinLength(length);
      setValue('');
      setError(null);
    },
    /** Closing is refused while a save runs. */
    canClose: () => !submitting.current,
  };
}

/** Props of `AppPasswordSetupModal`. */
export interface AppPasswordSetupModalProps {
  onClose: () => void;
  onSaved: () => void;
}

/** Asks for a new app PIN of 4 or 6 digits, then for the same PIN again, and saves it. */
export function AppPasswordSetupModal({ onClose, onSaved }: AppPasswordSetupModalProps) {
  const { t } = useTranslation();
  const setup = useAppPasswordSetup(onSaved);
  return (
    <BookPinModal
      title={t(setup.confirming ? 'security.bookPin.confirm' : 'security.appPassword.create')}
      description={t('security.appPassword.pinDescription')}
      pinLength={setup.pinLength}
      onPinLengthChange={!setup.confirming && !setup.busy ? setup.changePinLength : undefined}
      value={setup.value}
      error={setup.error}
      busy={setup.busy}
      onChange={setup.change}
      onClose={() => {
        if (setup.canClose()) onClose();
      }}
    />
  );
}
