import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLifecycle } from '@/lifecycle/Lifecycle';
import type { AppPasswordStore } from './appPassword';
import type { BiometricSetting } from './biometricSetting';
import { createBiometricUnlockUseCase, type BiometricAuthenticator, type BiometricPrompt } from './biometricUnlock';
import type { BookPasswordStore } from './bookPassword';
import { checkSecurityAccess } from './checkSecurityAccess';
import { usePermissions, type PermissionStatus } from './PermissionProvider';
import { appPassword, biometricSetting, bookPassword } from './stores';
import { biometricAuthenticator, type BiometricAuthenticationResult, type BiometricAvailability } from './touchId';

/** The Touch ID state every screen reads. */
export interface BiometricState {
  /** A first refresh has completed. */
  ready: boolean;
  /** The switch is on and an app password exists. */
  enabled: boolean;
  /** The last availability read. */
  availability: BiometricAvailability;
}

/** Options of `setEnabled`. */
export interface SetBiometricEnabledOptions {
  /** false asks the system directly, without the consent modal first. */
  showRationale?: boolean;
}

/** What `useBiometric` gives: the state and its operations. */
export interface BiometricValue extends BiometricState {
  /** Switches Touch ID unlock on (after one successful prompt) or off. */
  setEnabled(enabled: boolean, options?: SetBiometricEnabledOptions): Promise<BiometricAuthenticationResult>;
  /** Unlocks the app with Touch ID. */
  unlock(): Promise<BiometricAuthenticationResult>;
  /** One Touch ID prompt; it unlocks nothing. */
  authenticate(): Promise<BiometricAuthenticationResult>;
  /** Unlocks a book with Touch ID. */
  unlockBook(bookId: string): Promise<BiometricAuthenticationResult>;
  /** Reads availability, switch and password again. */
  refresh(): Promise<void>;
}

/** The availability before the first read. */
export const INITIAL_BIOMETRIC_AVAILABILITY: BiometricAvailability = { available: false, kinds: [], reason: 'unsupported-platform' };
const FAILED_AVAILABILITY: BiometricAvailability = { available: false, kinds: [], reason: 'failed' };

const BiometricContext = createContext<BiometricValue | null>(null);

/** Props of `BiometricProvider`; the dependencies default to the application's. */
export interface BiometricProviderProps {
  children?: ReactNode;
  authenticator?: BiometricAuthenticator;
  setting?: BiometricSetting;
  session?: AppPasswordStore;
  books?: BookPasswordStore;
}

// Translates the outcome of the enabling prompt for the permission request.
function permissionStatusOf(result: BiometricAuthenticationResult): PermissionStatus {
  if (result.success) return 'granted';
  return result.reason === 'cancelled' ? 'undetermined' : 'denied';
}

/**
 * Keeps the Touch ID state for every screen: refreshed on mount, after every change of the app password and
 * whenever the app returns to the foreground. Must stand inside `PermissionProvider`.
 */
export function BiometricProvider({
  children, authenticator = biometricAuthenticator, setting = biometricSetting, session = appPassword, books = bookPassword,
}: BiometricProviderProps) {
  const { t } = useTranslation();
  const { appState } = useLifecycle();
  const permissions = usePermissions();
  const [state, setState] = useState<BiometricState>({ ready: false, enabled: false, availability: INITIAL_BIOMETRIC_AVAILABILITY });
  const latestRefresh = useRef(0);
  const useCase = useMemo(() => createBiometricUnlockUseCase(authenticator, setting, session), [authenticator, setting, session]);
  const prompt = useCallback((): BiometricPrompt => ({
    message: t('security.biometric.nativePrompt'), cancelLabel: t('security.biometric.passwordFallback'),
  }), [t]);

  const refresh = useCallback(async () => {
    latestRefresh.current += 1;
    const current = latestRefresh.current;
    const stale = () => current !== latestRefresh.current;
    let next: BiometricState;
    try {
      const [availability, switchedOn, passwordExists] = await checkSecurityAccess(
        Promise.all([useCase.getAvailability(), useCase.isEnabled(), session.exists()]),
      );
      if (stale()) return;
      // Touch ID never stays on without a password to fall back to.
      if (switchedOn && !passwordExists) {
        await checkSecurityAccess(useCase.disable());
        if (stale()) return;
      }
      next = { ready: true, enabled: switchedOn && passwordExists, availability };
    } catch {
      if (stale()) return;
      next = { ready: true, enabled: false, availability: FAILED_AVAILABILITY };
    }
    setState(next);
  }, [useCase, session]);

  useEffect(() => {
    void refresh();
    const unsubscribe = session.subscribe(() => void refresh());
    return () => {
      unsubscribe();
      latestRefresh.current += 1;
    };
  }, [refresh, session]);

  // Each return to the foreground reads again: the writer may have enrolled or removed a finger meanwhile.
  const wasActive = useRef(appState === 'active');
  useEffect(() => {
    const active = appState === 'active';
    if (active && !wasActive.current) void refresh();
    wasActive.current = active;
  }, [appState, refresh]);

  const setEnabled = useCallback(async (enabled: boolean, options: SetBiometricEnabledOptions = {}) => {
    if (!enabled) {
      await useCase.disable();
      setState((previous) => ({ ...previous, enabled: false }));
      return { success: true, reason: null };
    }
    let result: BiometricAuthenticationResult = { success: false, reason: 'cancelled' };
    const requestPermission = async () => {
      result = await useCase.enable(prompt());
      return permissionStatusOf(result);
    };
    const status = options.showRationale === false
      ? await permissions.request('biometric', requestPermission)
      : await permissions.requestWithRationale(
        'biometric', t('permissions.biometric.rationaleTitle'), t('permissions.biometric.rationaleMessage'), requestPermission,
      );
    if (status === 'undetermined' && result.reason !== 'cancelled') result = { success: false, reason: 'cancelled' };
    if (result.success) setState((previous) => ({ ...previous, enabled: true }));
    return result;
  }, [useCase, prompt, permissions, t]);

  const value = useMemo<BiometricValue>(() => ({
    ...state,
    setEnabled,
    unlock: () => useCase.unlock(prompt()),
    authenticate: () => {
      const { message, cancelLabel } = prompt();
      return authenticator.authenticate(message, cancelLabel);
    },
    unlockBook: (bookId) => books.authenticateBook(bookId),
    refresh,
  }), [state, setEnabled, useCase, prompt, authenticator, books, refresh]);

  return <BiometricContext.Provider value={value}>{children}</BiometricContext.Provider>;
}

/** The Touch ID state of the nearest `BiometricProvider`. */
export function useBiometric(): BiometricValue {
  const value = useContext(BiometricContext);
  if (!value) throw new Error('useBiometric must be used inside BiometricProvider');
  return value;
}
