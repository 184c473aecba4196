import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useLocation } from 'react-router';
import { restoreCompletedMobileIdentity } from '@/identity';
import { ScreenState, TavrinLoading } from '@/kit';
import { loadNewLibraryIdentity } from '@/onboarding/libraryCreation';
import { onboardingStorageKeys } from '@/onboarding/onboardingStorageKeys';
import { preferencesStorage } from '@/storage';

/** "true" when onboarding finished. */
export const ONBOARDING_COMPLETE_KEY = onboardingStorageKeys.complete;
/** "pending" while a new library is being created. */
export const ONBOARDING_CREATION_KEY = onboardingStorageKeys.creation;
/** Set while an onboarding result is still to be shown. */
export const ONBOARDING_RESULT_KEY = onboardingStorageKeys.result;
/** "restore" when the writer chose to restore a library. */
export const ONBOARDING_INTENT_KEY = onboardingStorageKeys.intent;
/** "icloud" or "google-drive" while a renewal recovery is under way. */
export const RENEWAL_RECOVERY_PROVIDER_KEY = 'library.renewal-recovery-provider';
/** The path to return to after onboarding, written by the gate. */
export const ONBOARDING_RETURN_KEY = onboardingStorageKeys.returnTo;

/** Where the gate sends the device for one checked path. */
export type EntryDecision = 'allowed' | '/onboarding/provider' | '/onboarding/result' | '/onboarding';

/** The gate's inputs for one check. */
export interface EntryInputs {
  complete: string | null;
  creation: string | null;
  result: string | null;
  intent: string | null;
  recoveryProvider: string | null;
}

/** What the gate needs of the device identity. */
export interface EntryIdentity {
  restoreCompleted(): Promise<unknown>;
  loadNewLibrary(): Promise<unknown>;
}

const defaultIdentity: EntryIdentity = { restoreCompleted: restoreCompletedMobileIdentity, loadNewLibrary: loadNewLibraryIdentity };

/** Decides one path: onboarding state and identity give the children or a redirect. */
export async function decideLibraryEntry(inputs: EntryInputs, identity: EntryIdentity): Promise<EntryDecision> {
  const completed = inputs.complete === 'true' && inputs.creation !== 'pending';
  const found = async (load: () => Promise<unknown>) => load().then((value) => value != null, () => false);
  let hasIdentity = false;
  if (completed) hasIdentity = await found(identity.restoreCompleted);
  else if (inputs.result !== null || inputs.creation === 'pending') hasIdentity = await found(identity.loadNewLibrary);
  if (completed && hasIdentity) {
    const renewal = inputs.recoveryProvider === 'icloud' || inputs.recoveryProvider === 'google-drive';
    return inputs.intent === 'restore' && renewal ? '/onboarding/provider' : 'allowed';
  }
  return !completed && hasIdentity ? '/onboarding/result' : '/onboarding';
}

/**
 * True when the device is not allowed in and so has a path to come back to after onboarding; the
 * renewal recovery redirect of an allowed device is not one of them.
 */
function sendsToOnboarding(decision: EntryDecision): boolean {
  return decision === '/onboarding' || decision === '/onboarding/result';
}

async function readInputs(): Promise<EntryInputs> {
  const [complete, creation, result, intent, recoveryProvider] = await Promise.all([
    ONBOARDING_COMPLETE_KEY, ONBOARDING_CREATION_KEY, ONBOARDING_RESULT_KEY, ONBOARDING_INTENT_KEY, RENEWAL_RECOVERY_PROVIDER_KEY,
  ].map((key) => preferencesStorage.get(key)));
  return { complete, creation, result, intent, recoveryProvider };
}

type Check = { path: string; decision: EntryDecision } | { path: string; failed: true };

/** Lets a device that finished onboarding into the library area; sends any other to onboarding, keeping the path. */
export function LibraryEntryGate({ children, identity = defaultIdentity }: { children: ReactNode; identity?: EntryIdentity }) {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const [check, setCheck] = useState<Check | null>(null);
  const [retries, setRetries] = useState(0);
  const wasAllowed = useRef(false);

  useEffect(() => {
    let current = true;
    void (async () => {
      try {
        const decision = await decideLibraryEntry(await readInputs(), identity);
        // A superseded check must not overwrite the path of a newer one.
        if (!current) return;
        if (sendsToOnboarding(decision)) await preferencesStorage.set(ONBOARDING_RETURN_KEY, pathname).catch(() => undefined);
        if (!current) return;
        wasAllowed.current = decision === 'allowed';
        setCheck({ path: pathname, decision });
      } catch {
        if (current) setCheck({ path: pathname, failed: true });
      }
    })();
    return () => {
      current = false;
    };
  }, [pathname, retries, identity]);

  if (check?.path === pathname) {
    if ('failed' in check) {
      return <ScreenState kind="error" title={t('common.startup.failureTitle')} description={t('common.startup.failureDescription')}
        actionLabel={t('common.startup.retry')} onAction={() => { setCheck(null); setRetries((n) => n + 1); }} />;
    }
    if (check.decision !== 'allowed') return <Navigate to={check.decision} replace />;
    return <>{children}</>;
  }
  // An allowed device keeps its screens while a new path is checked.
  if (wasAllowed.current) return <>{children}</>;
  return <TavrinLoading presentation="screen" transparentBackground label={t('appMessages.message164')} />;
}
