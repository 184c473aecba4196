// Onboarding: the introduction, a new library with its code, or the recovery of an existing library.
export { errorDiagnostic } from './errorDiagnostic';
export {
  displayedLibraryCode, copyLibraryCode, LIBRARY_CODE_IMAGE_FILE, LIBRARY_CODE_TEXT_FILE, libraryCodeSvg, saveLibraryCodeAsImage,
  saveLibraryCodeAsText, saveLibraryCodeFile,
} from './libraryCode';
export type { LibraryCodeSaveResult } from './libraryCode';
export {
  beginLibraryRecovery, cancelUnverifiedLibraryRecovery, completeOnboarding, continueLocallyAfterFailedRecovery, createLibrary,
  finishLibraryCreation, hasCompletedOnboarding, hasPendingLibraryRecovery, loadNewLibraryIdentity, loadRecoveryIntent, onboardingActions,
  prepareExistingLibraryRecovery,
} from './libraryCreation';
export { LibraryCreationPersistenceError } from './libraryCreationError';
export { NewLibraryCodeScreen } from './NewLibraryCodeScreen';
export { createOnboardingActions } from './onboardingActions';
export type { OnboardingActions, OnboardingEnvironment, OnboardingIdentity } from './onboardingActions';
export { OnboardingEntryGate } from './OnboardingEntryGate';
export { OnboardingProviderScreen } from './OnboardingProviderScreen';
export { onboardingReturnPath } from './onboardingReturnPath';
export { OnboardingStartScreen } from './OnboardingStartScreen';
export { onboardingStorageKeys, WALKTHROUGH_SEEN_KEY } from './onboardingStorageKeys';
export { CLIPBOARD_FEEDBACK_MS, useResultFeedback, useTimedFeedback } from './useTimedFeedback';
