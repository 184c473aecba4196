import { AppUnlockScreen, PasswordUnlockRouteGate } from '@/security';

/** "/security/unlock": the unlock screen while the app is locked. */
export default function UnlockRoute() {
  return (
    <PasswordUnlockRouteGate>
      <AppUnlockScreen />
    </PasswordUnlockRouteGate>
  );
}
