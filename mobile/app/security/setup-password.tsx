import { AppPasswordSetupScreen, PasswordSetupRouteGate } from '@/security';

/** "/security/setup-password": the first app password, while none exists. */
export default function SetupPasswordRoute() {
  return (
    <PasswordSetupRouteGate>
      <AppPasswordSetupScreen />
    </PasswordSetupRouteGate>
  );
}
