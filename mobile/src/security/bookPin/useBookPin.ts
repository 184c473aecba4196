import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { isSafeInternalReturnPath, routes } from '@/routing/routes';
import { formatWait, useAttemptWait } from '../appPasswordHooks';
import { UnlockAttemptsLimitedError } from '../attemptLimit';
import { useBiometric } from '../BiometricProvider';
import { changeBookPassword, getBookProtection, protectBook, removeBookProtection, unlockProtectedBook } from '../bookProtection';
import { checkSecurityAccess } from '../checkSecurityAccess';
import { bookPassword } from '../stores';
import { biometricAuthenticator, biometricFailureKey, canAttemptBiometricAuthentication } from '../touchId';

/** Where the book PIN screen stands: reading, asking for the PIN, managing, or taking a new PIN twice. */
export type BookPinStep = 'loading' | 'unlock' | 'current' | 'manage' | 'create' | 'confirm';
/** Which extra actions show below the keypad. */
export type BookPinActionMode = 'credentials' | 'manage' | 'none';

const TITLES: Record<BookPinStep, string> = {
  loading: 'security.bookPin.unlock',
  unlock: 'security.bookPin.unlock',
  current: 'security.bookPin.unlock',
  manage: 'security.bookPin.manage',
  create: 'security.bookPin.create',
  confirm: 'security.bookPin.confirm',
};

// Long enough for the last dot to show before the keypad turns busy.
const LAST_DOT_MS = 150;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const DIGITS = /^[0-9]+$/;

/** What the book PIN screen shows and the handlers of its keys and actions. */
export interface BookPinState {
  step: BookPinStep;
  pinLength: 4 | 6;
  /** Present only while a new PIN's length may be chosen. */
  onPinLengthChange?: (length: 4 | 6) => void;
  actionMode: BookPinActionMode;
  value: string;
  error: string | null;
  textEntry: boolean;
  busy: boolean;
  /** True while a wait after too many wrong PINs refuses the digits. */
  entryDisabled: boolean;
  title: string;
  description: string;
  close(): void;
  change(value: string): void;
  submitValue(): void;
  biometric(): void;
  toggleTextEntry(): void;
  startChange(): void;
  disable(): void;
}

/**
 * The book PIN screen's state: unlocking a protected book (`setup` false), or setting, verifying, changing and
 * removing its PIN (`setup` true). Every PIN goes through the book-protection interface. (One hook over one
 * step machine: its handlers share the step, the entered PINs and the submitting guard.)
 */
export function useBookPin(bookId: string, setup: boolean): BookPinState {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const [params] = useSearchParams();
  const touchId = useBiometric();
  const [step, setStep] = useState<BookPinStep>('loading');
  const [storedLength, setStoredLength] = useState<4 | 6 | null>(null);
  const [newLength, setNewLength] = useState<4 | 6>(6);
  const [isProtected, setProtected] = useState(true);
  const [value, setValue] = useState('');
  const [firstPin, setFirstPin] = useState<string | null>(null);
  const [currentPin, setCurrentPin] = useState<string | null>(null);
  const [textEntry, setTextEntry] = useState(false);
  const [biometricVerified, setBiometricVerified] = useState(false);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submitting = useRef(false);
  // False once the screen was closed or unmounted: late answers change nothing then.
  const live = useRef(true);
  const blockedUntil = useCallback(() => bookPassword.blockedUntil(bookId), [bookId]);
  const wait = useAttemptWait(blockedUntil);

  useEffect(() => {
    live.current = true;
    let current = true;
    setStep('loading');
    setStoredLength(null);
    setValue('');
    setError(null);
    setFirstPin(null);
    setCurrentPin(null);
    setTextEntry(false);
    setBiometricVerified(false);
    const settle = (protectedBook: boolean, length: 4 | 6, failed: boolean) => {
      if (!current) return;
      setStoredLength(length);
      setProtected(protectedBook);
      setStep(!setup ? 'unlock' : protectedBook ? 'current' : 'create');
      if (failed) setError(t('security.bookPin.actionError'));
    };
    checkSecurityAccess(Promise.all([getBookProtection(bookId), bookPassword.getPinLength(bookId)])).then(
      ([protectedBook, length]) => settle(protectedBook, length, false),
      // An unreadable state never opens the book: it is taken as protected with a six-digit PIN.
      () => settle(true, 6, true),
    );
    return () => {
      current = false;
      live.current = false;
    };
  }, [bookId, setup, t]);

  const returnTo = params.get('returnTo');
  const leave = () => navigate(isSafeInternalReturnPath(returnTo) ? returnTo : routes.book(bookId), { replace: true });
  const close = () => {
    live.current = false;
    // Opened straight there is no earlier entry: the unlock route then goes to the library, the privacy route to the book.
    if (location.key === 'default') navigate(setup ? routes.book(bookId) : routes.library, { replace: true });
    else navigate(-1);
  };

  const keypadLength: 4 | 6 = step === 'create' || step === 'confirm' ? newLength : storedLength ?? 6;

  // A wrong PIN clears the entry; the one that starts a wait shows the wait at once.
  const refuse = async (failure?: unknown) => {
    setValue('');
    const retryAt = failure instanceof UnlockAttemptsLimitedError
      ? failure.retryAt
      : await bookPassword.blockedUntil(bookId).catch(() => null);
    if (!live.current) return;
    if (retryAt !== null) wait.show(retryAt);
    else setError(t('security.bookPin.incorrect'));
  };

  const verifyCurrent = async (entry: string) => {
    if (!(await unlockProtectedBook(bookId, entry))) {
      await refuse();
      return;
    }
    if (!live.current) return;
    if (step === 'unlock') {
      leave();
      return;
    }
    setCurrentPin(entry);
    setValue('');
    setTextEntry(false);
    setStep('manage');
  };

  const saveNewPin = async (entry: string) => {
    if (entry !== firstPin) {
      setError(t('security.bookPin.mismatch'));
      setValue('');
      return;
    }
    const saved = isProtected && currentPin !== null
      ? await changeBookPassword(bookId, currentPin, entry)
      : (await protectBook(bookId, entry), true);
    if (!live.current) return;
    if (saved) close();
    else setError(t('security.bookPin.incorrect'));
  };

  const submit = async (entry: string) => {
    if (submitting.current) return;
    submitting.current = true;
    setWorking(true);
    setError(null);
    try {
      await pause(LAST_DOT_MS);
      if (!live.current) return;
      if (step === 'unlock' || step === 'current') await verifyCurrent(entry);
      else if (step === 'create') {
        if (entry.length !== newLength || !DIGITS.test(entry)) return;
        setFirstPin(entry);
        setValue('');
        setStep('confirm');
      } else if (step === 'confirm') await saveNewPin(entry);
    } catch (failure) {
      if (!live.current) return;
      if (failure instanceof UnlockAttemptsLimitedError) await refuse(failure);
      else setError(t('security.bookPin.actionError'));
    } finally {
      submitting.current = false;
      setWorking(false);
    }
  };

  const biometric = async () => {
    if (submitting.current) return;
    submitting.current = true;
    setWorking(true);
    setError(null);
    try {
      const availability = await biometricAuthenticator.getAvailability();
      if (!live.current) return;
      if (!canAttemptBiometricAuthentication(availability)) {
        setError(t(biometricFailureKey(availability.reason)));
        return;
      }
      if (step === 'unlock') {
        const result = await touchId.unlockBook(bookId);
        if (!live.current) return;
        if (result.success) leave();
        else setError(t(biometricFailureKey(result.reason)));
        return;
      }
      // Elsewhere Touch ID only confirms the person; the PIN is still needed.
      const result = await touchId.authenticate();
      if (!live.current) return;
      setBiometricVerified(result.success);
      if (!result.success) setError(t(biometricFailureKey(result.reason)));
    } catch {
      if (live.current) setError(t('security.bookPin.actionError'));
    } finally {
      submitting.current = false;
      setWorking(false);
    }
  };

  const disable = async () => {
    if (submitting.current || currentPin === null) return;
    submitting.current = true;
    setWorking(true);
    setError(null);
    try {
      const removed = await removeBookProtection(bookId, currentPin);
      if (!live.current) return;
      if (removed) close();
      else setError(t('security.bookPin.incorrect'));
    } catch {
      if (live.current) setError(t('security.bookPin.actionError'));
    } finally {
      submitting.current = false;
      setWorking(false);
    }
  };

  const waiting = wait.retryAt !== null && (step === 'unlock' || step === 'current');
  const busy = working || step === 'loading' || step === 'manage'
    || ((step === 'unlock' || step === 'current') && storedLength === null && !textEntry);
  const description = !biometricVerified
    ? t('security.bookPin.description')
    : t(step === 'current' ? 'security.bookPrivacy.currentPasswordRequired' : 'security.bookPin.authenticated');

  return {
    step,
    pinLength: keypadLength,
    onPinLengthChange: step === 'create'
      ? (length) => {
        if (submitting.current) return;
        setNewLength(length);
        setValue('');
        setError(null);
      }
      : undefined,
    actionMode: step === 'unlock' || step === 'current' ? 'credentials' : step === 'manage' ? 'manage' : 'none',
    value,
    error: waiting ? t('security.appPassword.tooManyAttempts', { time: formatWait(wait.secondsLeft) }) : error,
    textEntry,
    busy,
    entryDisabled: waiting,
    title: t(TITLES[step]),
    description,
    close,
    change(next) {
      if (submitting.current || waiting) return;
      setValue(next);
      setError(null);
      if (!textEntry && next.length === keypadLength) void submit(next);
    },
    submitValue() {
      if (!waiting) void submit(value);
    },
    biometric: () => void biometric(),
    toggleTextEntry() {
      setTextEntry((on) => !on);
      setValue('');
    },
    startChange() {
      setValue('');
      setError(null);
      setStep('create');
    },
    disable: () => void disable(),
  };
}
