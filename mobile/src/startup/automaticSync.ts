import { useEffect, useState } from 'react';
import { preferencesStorage, type StringStore } from '@/storage';
import { ONBOARDING_COMPLETE_KEY, ONBOARDING_INTENT_KEY, RENEWAL_RECOVERY_PROVIDER_KEY } from './LibraryEntryGate';

const underOnboarding = (pathname: string) => pathname === '/onboarding' || pathname.startsWith('/onboarding/');

/**
 * Whether automatic sync may run on `pathname`: onboarding is complete, no library recovery is pending
 * (a restore through a cloud provider under way) and the path is outside onboarding.
 */
export async function readAutomaticSyncEnabled(pathname: string, preferences: StringStore = preferencesStorage): Promise<boolean> {
  if (underOnboarding(pathname)) return false;
  const [complete, intent, recoveryProvider] = await Promise.all(
    [ONBOARDING_COMPLETE_KEY, ONBOARDING_INTENT_KEY, RENEWAL_RECOVERY_PROVIDER_KEY].map((key) => preferences.get(key)),
  );
  const recoveryPending = intent === 'restore' && (recoveryProvider === 'icloud' || recoveryProvider === 'google-drive');
  return complete === 'true' && !recoveryPending;
}

/**
 * `readAutomaticSyncEnabled` for the current path, read again on each path change. A path under onboarding
 * is off at once; elsewhere the last reading stands until the new one arrives (off before the first), so
 * moving between screens neither stops nor restarts automatic sync.
 */
export function useAutomaticSyncEnabled(pathname: string): boolean {
  const [enabled, setEnabled] = useState(false);
  useEffect(() => {
    let current = true;
    readAutomaticSyncEnabled(pathname).then(
      (value) => current && setEnabled(value),
      () => current && setEnabled(false),
    );
    return () => {
      current = false;
    };
  }, [pathname]);
  return enabled && !underOnboarding(pathname);
}
