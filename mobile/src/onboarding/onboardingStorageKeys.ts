/** The onboarding's keys in the preference storage; every step is derived from them on each navigation. */
export const onboardingStorageKeys = {
  /** "pending" while a new library is being created: set before the bootstrap, removed once it is recorded. */
  creation: 'library.onboarding-creation',
  /** JSON {"kind": "created", "identityId"}: the library created here, until its code screen is confirmed. */
  result: 'library.onboarding-result',
  /** "restore" when the writer chose to recover an existing library. */
  intent: 'library.onboarding-intent',
  /** "true" once onboarding is finished. */
  complete: 'library.onboarding-complete',
  /** The path to open after onboarding, written by the library's entry gate. */
  returnTo: 'library.onboarding-return-to',
} as const;

/** "true" once the introduction was finished on this device. */
export const WALKTHROUGH_SEEN_KEY = 'onboarding.walkthrough-seen.v1';

/** The path of the new library's code screen. */
export const NEW_LIBRARY_CODE_PATH = '/onboarding/result';
/** The path of the recovery's provider screen. */
export const RECOVERY_PROVIDER_PATH = '/onboarding/provider';
/** The first onboarding path. */
export const ONBOARDING_PATH = '/onboarding';
/** The library, where a finished onboarding leads unless a safe return path was stored. */
export const LIBRARY_PATH = '/library';
