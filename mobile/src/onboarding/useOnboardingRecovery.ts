import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useExternalAuthentication } from '@/identity';
import { useSync, type ConnectOptions, type SyncBackendKind } from '@/sync';
import type { ImportProgress } from '@/sync/import';
import { errorDiagnostic } from './errorDiagnostic';
import {
  cancelUnverifiedLibraryRecovery, completeOnboarding, continueLocallyAfterFailedRecovery, loadRecoveryIntent, prepareExistingLibraryRecovery,
} from './libraryCreation';
import { onboardingErrorText } from './onboardingErrorText';
import { ONBOARDING_PATH } from './onboardingStorageKeys';
import { offersLocalOnly, pendingDeletion, type PendingDeletion } from './recoveryFailure';

/** One cloud the writer may recover from. */
export interface RecoveryProviderOption {
  kind: SyncBackendKind;
  titleKey: string;
  descriptionKey: string;
  /** The provider reports itself available. */
  available: boolean;
}

/** The recovery's options: Google Drive always, iCloud only when the registry has it; availability as each reports it. */
export function recoveryProviderOptions(providers: readonly { kind: SyncBackendKind; availability: { available: boolean } }[]): RecoveryProviderOption[] {
  const availability = (kind: SyncBackendKind) => providers.find((provider) => provider.kind === kind)?.availability.available === true;
  const options: RecoveryProviderOption[] = [{
    kind: 'google-drive', titleKey: 'common.cloudProviders.googleDrive', descriptionKey: 'onboarding.recovery.googleDescription',
    available: availability('google-drive'),
  }];
  if (providers.some((provider) => provider.kind === 'icloud')) {
    options.push({ kind: 'icloud', titleKey: 'common.cloudProviders.icloud', descriptionKey: 'onboarding.recovery.icloudDescription', available: availability('icloud') });
  }
  return options;
}

type IntentReading = { state: 'loading' } | { state: 'read'; restore: boolean } | { state: 'failed'; text: string };

// The stored recovery choice, read again on every retry.
function useRecoveryIntent() {
  const { t } = useTranslation();
  const [intent, setIntent] = useState<IntentReading>({ state: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let current = true;
    setIntent({ state: 'loading' });
    loadRecoveryIntent().then(
      (value) => current && setIntent({ state: 'read', restore: value === 'restore' }),
      (failure: unknown) => current && setIntent({ state: 'failed', text: onboardingErrorText(failure, 'onboarding.errors.restore', t) }),
    );
    return () => {
      current = false;
    };
  }, [attempt, t]);
  return { intent, retry: useCallback(() => setAttempt((n) => n + 1), []) };
}

// True while the screen is mounted; the flows it starts outlive it.
function useMounted(): MutableRefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

/**
 * One recovery attempt through the sync connection, single-flight through `running`: progress, the
 * wait for the import decision, and what a failure leaves (error, scheduled-deletion card, local-only offer).
 */
export function useRecoveryAttempt(connect: (options: ConnectOptions) => Promise<boolean>, running: MutableRefObject<boolean>, mounted: MutableRefObject<boolean>) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [busyProvider, setBusyProvider] = useState<SyncBackendKind | null>(null);
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const [waitingForDecision, setWaitingForDecision] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [deletion, setDeletion] = useState<(PendingDeletion & { provider: SyncBackendKind }) | null>(null);
  const [localOnly, setLocalOnly] = useState(false);
  const ifMounted = useCallback((update: () => void) => { if (mounted.current) update(); }, [mounted]);

  const choose = useCallback(async (provider: SyncBackendKind, cancelDeletion?: { userId: string; scheduledAt: string }) => {
    if (running.current) return;
    running.current = true;
    setBusyProvider(provider);
    setProgress(null);
    setError(null);
    setDeletion(null);
    setLocalOnly(false);
    try {
      const stored = await prepareExistingLibraryRecovery();
      await connect({
        provider,
        ...(cancelDeletion === undefined ? {} : { cancelDeletion }),
        importExistingLibrary: true,
        ...(stored === null ? { reuseAuthenticatedConnection: true } : {}),
        beforeImport: () => {
          if (!mounted.current) throw new Error('recovery-screen-closed');
        },
        onImportProgress: (next) => ifMounted(() => setProgress(next as ImportProgress)),
        onAuthenticated: () => ifMounted(() => setWaitingForDecision(false)),
        onReadyForEditing: (phase) => ifMounted(() => setWaitingForDecision(phase === 'import-decision')),
      });
      if (!mounted.current) return;
      navigate(await completeOnboarding(), { replace: true });
    } catch (failure) {
      console.error('[LibraryRecoveryError]', errorDiagnostic(failure));
      ifMounted(() => {
        const scheduled = pendingDeletion(failure);
        if (scheduled !== null) {
          setDeletion({ ...scheduled, provider });
          return;
        }
        setLocalOnly(offersLocalOnly(failure, t));
        setError(onboardingErrorText(failure, 'onboarding.errors.restore', t));
      });
    } finally {
      running.current = false;
      ifMounted(() => {
        setBusyProvider(null);
        setWaitingForDecision(false);
      });
    }
  }, [connect, navigate, t, running, mounted, ifMounted]);

  const cancelDeletionAndRecover = useCallback(() => {
    if (deletion !== null) void choose(deletion.provider, { userId: deletion.userId, scheduledAt: deletion.scheduledAt });
  }, [choose, deletion]);
  const keepDeletion = useCallback(() => setDeletion(null), []);

  return { busyProvider, progress, waitingForDecision, error, setError, deletion, localOnly, choose, cancelDeletionAndRecover, keepDeletion };
}

/**
 * The provider screen's model: the stored intent, the options, the single-flight recovery through the
 * sync connection with its progress, the scheduled-deletion card, the local-only exit and the way back.
 */
export function useOnboardingRecovery() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const sync = useSync();
  const authentication = useExternalAuthentication();
  const { intent, retry } = useRecoveryIntent();
  const running = useRef(false);
  const mounted = useMounted();
  const attempt = useRecoveryAttempt(sync.connect, running, mounted);
  const { setError } = attempt;
  const [localEntry, setLocalEntry] = useState(false);

  const options = useMemo(() => recoveryProviderOptions(sync.providers), [sync.providers]);
  const recovering = attempt.busyProvider !== null;
  // When no cloud here can connect (outside the Mac shell iCloud is not offered, and the Google Drive
  // provider arrives with its own work), the recovery cannot reach the library: its failure shows at
  // once with the local-only exit.
  const unreachable = sync.ready && options.every((option) => !option.available);
  const unreachableText = useMemo(() => onboardingErrorText(new Error(t('errors.sync.unavailable')), 'onboarding.errors.restore', t), [t]);

  const { disconnect } = sync;
  const continueLocally = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setLocalEntry(true);
    setError(null);
    try {
      await disconnect();
      const path = await continueLocallyAfterFailedRecovery();
      if (mounted.current) navigate(path, { replace: true });
    } catch (failure) {
      if (mounted.current) setError(onboardingErrorText(failure, 'onboarding.errors.create', t));
    } finally {
      running.current = false;
      if (mounted.current) setLocalEntry(false);
    }
  }, [disconnect, navigate, t, setError, mounted]);

  const back = useCallback(async () => {
    if (running.current) return;
    try {
      await cancelUnverifiedLibraryRecovery();
      navigate(ONBOARDING_PATH, { replace: true });
    } catch (failure) {
      setError(onboardingErrorText(failure, 'onboarding.errors.restore', t));
    }
  }, [navigate, t, setError]);

  const busy = recovering || localEntry;
  return {
    loading: intent.state === 'loading' || (intent.state === 'read' && intent.restore && !sync.ready),
    intentFailure: intent.state === 'failed' ? intent.text : null,
    redirectToStart: intent.state === 'read' && !intent.restore,
    retry,
    options,
    busy,
    busyProvider: attempt.busyProvider,
    recovering,
    progress: attempt.progress,
    waitingForDecision: attempt.waitingForDecision,
    authentication,
    error: attempt.error ?? (unreachable && !busy ? unreachableText : null),
    localOnly: attempt.localOnly || (unreachable && !recovering),
    localEntry,
    deletion: attempt.deletion,
    choose: attempt.choose,
    cancelDeletionAndRecover: attempt.cancelDeletionAndRecover,
    keepDeletion: attempt.keepDeletion,
    continueLocally,
    back,
  };
}
