// The application's onboarding actions: the stored onboarding steps over the device's own identity
// and preference storage.
import { mobileIdentityClient } from '@/identity';
import { trackAnalytics } from '@/monitoring';
import { preferencesStorage } from '@/storage';
import { createOnboardingActions } from './onboardingActions';

/** The onboarding actions of this page. */
export const onboardingActions = createOnboardingActions({
  preferences: preferencesStorage,
  identity: mobileIdentityClient,
  trackAnalytics: (name) => trackAnalytics(name),
});

/** The onboarding actions of this page, each by its own name (see `OnboardingActions`). */
export const {
  createLibrary, finishLibraryCreation, loadNewLibraryIdentity, beginLibraryRecovery, loadRecoveryIntent, prepareExistingLibraryRecovery,
  cancelUnverifiedLibraryRecovery, continueLocallyAfterFailedRecovery, completeOnboarding, hasCompletedOnboarding, hasPendingLibraryRecovery,
} = onboardingActions;
