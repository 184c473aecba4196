import { useEffect, useState } from 'react';
import { preferencesStorage, type StringStore } from '@/storage';
import { ONBOARDING_COMPLETE_KEY, ONBOARDING_INTENT_KEY, RENEWAL_RECOVERY_PROVIDER_KEY } from './LibraryEntryGate';

/**
 * Whether automatic sync may run on `pathname`: onboarding is complete, no library recovery is pending
 * (a restore through a cloud provider under way) and the path is outside onboarding.
 */
export async function readAutomaticSyncEnabled(pathname: string, preferences: StringStore = preferencesStorage): Promise<boolean> {
  if (pathname === '/onboarding' || pathname.startsWith('/onboarding/')) return false;
  const [complete, intent, recoveryProvider] = await Promise.all(
    [ONBOARDING_COMPLETE_KEY, ONBOARDING_INTENT_KEY, RENEWAL_RECOVERY_PROVIDER_KEY].map((key) => preferences.get(key)),
  );
  const recoveryPending = intent === 'restore' && (recoveryProvider === 'icloud' || recoveryProvider === 'google-drive');
  return complete === 'true' && !recoveryPending;
}

/** `readAutomaticSyncEnabled` for the current path: off from each path change until it has been read. */
export function useAutomaticSyncEnabled(pathname: string): boolean {
  const [reading, setReading] = useState<{ pathname: string; enabled: boolean } | null>(null);
  useEffect(() => {
    let current = true;
    readAutomaticSyncEnabled(pathname).then(
      (enabled) => current && setReading({ pathname, enabled }),
      () => current && setReading({ pathname, enabled: false }),
    );
    return () => {
      current = false;
    };
  }, [pathname]);
  return reading?.pathname === pathname && reading.enabled;
}
