import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useLocation } from 'react-router';
import { ScreenState } from '@/kit/StateNotice';
import { hasCompletedOnboarding, hasPendingLibraryRecovery } from './libraryCreation';
import { OnboardingLoading } from './OnboardingLoading';
import { LIBRARY_PATH, RECOVERY_PROVIDER_PATH } from './onboardingStorageKeys';

/** Where the gate sends one onboarding path: nowhere (show it), to the provider screen, or to the library. */
export type OnboardingEntryDecision = 'show' | typeof RECOVERY_PROVIDER_PATH | typeof LIBRARY_PATH;

/**
 * The decision for `pathname`: a pending recovery keeps the writer on its provider screen (the code
 * screen of a library created from a failed recovery stays too); a finished onboarding leads to the library.
 */
export function decideOnboardingEntry(pathname: string, completed: boolean, pendingRecovery: boolean): OnboardingEntryDecision {
  const path = pathname.replace(/\/+$/, '');
  if (pendingRecovery && !path.endsWith('/provider') && !path.endsWith('/result')) return RECOVERY_PROVIDER_PATH;
  return completed ? LIBRARY_PATH : 'show';
}

type Check = { path: string; decision: OnboardingEntryDecision } | { path: string; failed: true };

/** The gate around every onboarding page; it decides again on each path change and on retry. */
export function OnboardingEntryGate({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const [check, setCheck] = useState<Check | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let current = true;
    Promise.all([hasCompletedOnboarding(), hasPendingLibraryRecovery()]).then(
      ([completed, pending]) => current && setCheck({ path: pathname, decision: decideOnboardingEntry(pathname, completed, pending) }),
      () => current && setCheck({ path: pathname, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [pathname, attempt]);

  if (check === null || check.path !== pathname) return <OnboardingLoading />;
  if ('failed' in check) {
    return (
      <ScreenState kind="error" title={t('common.startup.failureTitle')} description={t('common.startup.failureDescription')}
        actionLabel={t('common.startup.retry')} onAction={() => { setCheck(null); setAttempt((n) => n + 1); }} />
    );
  }
  if (check.decision !== 'show') return <Navigate to={check.decision} replace />;
  return <>{children}</>;
}
