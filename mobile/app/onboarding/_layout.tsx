import { Outlet } from 'react-router';

// seam: OnboardingEntryGate arrives with onboarding; until then the nested route is shown as it is.
export default function OnboardingLayout() {
  return <Outlet />;
}
