import { useCallback, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useSync } from '@/sync';
import { beginLibraryRecovery, createLibrary } from './libraryCreation';
import { LibraryCreationPersistenceError } from './libraryCreationError';
import { onboardingErrorText } from './onboardingErrorText';
import { NEW_LIBRARY_CODE_PATH, RECOVERY_PROVIDER_PATH } from './onboardingStorageKeys';

/** True for a creation whose identity exists although its recording failed: the code screen records it again. */
export function createdDespiteFailure(error: unknown): boolean {
  return error instanceof LibraryCreationPersistenceError && error.identity !== undefined;
}

/** The fallback text of a failed start: the settings could not be written, or the library could not be created. */
export function startFailureKey(error: unknown): string {
  return error instanceof LibraryCreationPersistenceError ? 'onboarding.errors.settings' : 'onboarding.errors.create';
}

/**
 * The start view's model: `start` creates a new library and opens its code screen, `recover` opens
 * the recovery. Both are single-flight: a press while either runs is ignored.
 */
export function useOnboardingStart() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const sync = useSync();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);

  const run = useCallback(async (action: () => Promise<void>, failureKey: (error: unknown) => string) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (failure) {
      setError(onboardingErrorText(failure, failureKey(failure), t));
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, [t]);

  const connected = sync.connection.kind === 'connected';
  const disconnect = sync.disconnect;
  const start = useCallback(() => run(async () => {
    // A new library never inherits the cloud of the one before it.
    if (connected) await disconnect();
    try {
      await createLibrary();
    } catch (failure) {
      if (!createdDespiteFailure(failure)) throw failure;
    }
    queryClient.clear();
    navigate(NEW_LIBRARY_CODE_PATH, { replace: true });
  }, startFailureKey), [run, connected, disconnect, queryClient, navigate]);

  const recover = useCallback(() => run(async () => {
    await beginLibraryRecovery();
    navigate(RECOVERY_PROVIDER_PATH);
  }, () => 'onboarding.errors.restore'), [run, navigate]);

  return { busy, error, start, recover };
}
