import { Outlet } from 'react-router';
import { OnboardingEntryGate } from '@/onboarding';

/** The onboarding pages, behind the gate that keeps each device on its own step. */
export default function OnboardingLayout() {
  return (
    <OnboardingEntryGate>
      <Outlet />
    </OnboardingEntryGate>
  );
}
