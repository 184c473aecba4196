// seam: OnboardingStartScreen arrives with onboarding; until then this path shows the not-found screen.
export { NotFoundScreen as default } from '@/routing/NotFoundScreen';
