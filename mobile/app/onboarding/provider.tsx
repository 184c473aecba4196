import { OnboardingProviderScreen } from '@/onboarding';

/** "/onboarding/provider": the cloud an existing library is recovered from. */
export default function OnboardingProviderRoute() {
  return <OnboardingProviderScreen />;
}
