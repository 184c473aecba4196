import { OnboardingStartScreen } from '@/onboarding';

/** "/onboarding": the introduction, then a new library or the recovery of an existing one. */
export default function OnboardingStartRoute() {
  return <OnboardingStartScreen />;
}
