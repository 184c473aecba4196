import type { BootstrapOptions, LibraryIdentity } from '@/identity';
import type { StringStore } from '@/storage';
import { LibraryCreationPersistenceError } from './libraryCreationError';
import { onboardingReturnPath } from './onboardingReturnPath';
import { NEW_LIBRARY_CODE_PATH, onboardingStorageKeys as keys } from './onboardingStorageKeys';

/** What onboarding needs of the device identity. */
export interface OnboardingIdentity {
  bootstrap(options?: BootstrapOptions): Promise<LibraryIdentity>;
  getStoredIdentity(): Promise<LibraryIdentity | null>;
  hasSession(): Promise<boolean>;
  restoreCompletedMobileIdentity(): Promise<LibraryIdentity>;
}

/** Everything the onboarding actions run on. */
export interface OnboardingEnvironment {
  preferences: StringStore;
  identity: OnboardingIdentity;
  trackAnalytics(name: string): void;
}

/** The stored onboarding steps and their transitions; each reads and writes only the preference storage and the identity. */
export interface OnboardingActions {
  /** Creates a new library (a provisional identity) and records it; fails with `LibraryCreationPersistenceError` when recording fails. */
  createLibrary(): Promise<LibraryIdentity>;
  /** Records `identity` as the library created here, waiting for its code screen; "session_changed" when it is no longer the stored one. */
  finishLibraryCreation(identity: LibraryIdentity): Promise<void>;
  /** The identity of a library created here and not yet confirmed, or null. */
  loadNewLibraryIdentity(): Promise<LibraryIdentity | null>;
  /** Records that the writer chose to recover an existing library. */
  beginLibraryRecovery(): Promise<void>;
  /** "restore" while a recovery was chosen, else null. */
  loadRecoveryIntent(): Promise<'restore' | null>;
  /** The stored identity a recovery starts from, or null. */
  prepareExistingLibraryRecovery(): Promise<LibraryIdentity | null>;
  /** Drops the recovery choice; answers true. */
  cancelUnverifiedLibraryRecovery(): Promise<true>;
  /** Leaves a failed recovery for a local library: the path to open next. */
  continueLocallyAfterFailedRecovery(): Promise<string>;
  /** Finishes onboarding and answers the path to open. */
  completeOnboarding(): Promise<string>;
  /** Whether onboarding is finished and the device still has its identity. */
  hasCompletedOnboarding(): Promise<boolean>;
  /** Whether a library recovery was chosen and not yet finished or dropped. */
  hasPendingLibraryRecovery(): Promise<boolean>;
}

interface CreatedResult {
  kind: 'created';
  identityId: string;
}

function parseCreatedResult(text: string | null): CreatedResult | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null) return null;
    const { kind, identityId } = value as Record<string, unknown>;
    return kind === 'created' && typeof identityId === 'string' ? { kind, identityId } : null;
  } catch {
    return null;
  }
}

/** The onboarding actions over one environment (the application's own: `onboardingActions`). */
export function createOnboardingActions({ preferences, identity, trackAnalytics }: OnboardingEnvironment): OnboardingActions {
  const finishLibraryCreation = async (created: LibraryIdentity) => {
    const stored = await identity.getStoredIdentity();
    if (stored?.id !== created.id) throw new Error('session_changed');
    await preferences.remove(keys.complete);
    await preferences.set(keys.result, JSON.stringify({ kind: 'created', identityId: created.id }));
    await preferences.remove(keys.intent);
    await preferences.remove(keys.creation);
  };

  const createLibrary = async () => {
    try {
      await preferences.set(keys.creation, 'pending');
    } catch (cause) {
      throw new LibraryCreationPersistenceError(undefined, cause);
    }
    const created = await identity.bootstrap({ newLibrary: true });
    try {
      await finishLibraryCreation(created);
    } catch (cause) {
      throw new LibraryCreationPersistenceError(created, cause);
    }
    return created;
  };

  const completeOnboarding = async () => {
    const stored = await preferences.get(keys.returnTo);
    await preferences.set(keys.complete, 'true');
    for (const key of [keys.result, keys.creation, keys.intent, keys.returnTo]) await preferences.remove(key);
    trackAnalytics('onboarding_complete');
    return onboardingReturnPath(stored);
  };

  return {
    createLibrary,
    finishLibraryCreation,

    async loadNewLibraryIdentity() {
      const [resultText, creation] = await Promise.all([preferences.get(keys.result), preferences.get(keys.creation)]);
      const stored = await identity.getStoredIdentity();
      if (stored === null) return null;
      const result = parseCreatedResult(resultText);
      if (result !== null && result.identityId === stored.id) return stored;
      // The bootstrap answered but recording it failed: the provisional library of this device is the new one.
      const unrecorded = creation === 'pending' && stored.status === 'provisional' && stored.role !== 'admin';
      return unrecorded && (await identity.hasSession()) ? stored : null;
    },

    async beginLibraryRecovery() {
      await preferences.set(keys.intent, 'restore');
    },

    async loadRecoveryIntent() {
      return (await preferences.get(keys.intent)) === 'restore' ? 'restore' : null;
    },

    prepareExistingLibraryRecovery: () => identity.getStoredIdentity(),

    async cancelUnverifiedLibraryRecovery() {
      await preferences.remove(keys.intent);
      return true;
    },

    async continueLocallyAfterFailedRecovery() {
      const stored = await identity.getStoredIdentity();
      await preferences.remove(keys.intent);
      if (stored !== null) return completeOnboarding();
      try {
        await createLibrary();
      } catch (error) {
        // A library whose recording failed still exists; its code screen records it again.
        if (!(error instanceof LibraryCreationPersistenceError) || error.identity === undefined) throw error;
      }
      return NEW_LIBRARY_CODE_PATH;
    },

    completeOnboarding,

    async hasCompletedOnboarding() {
      const [creation, intent, complete] = await Promise.all([keys.creation, keys.intent, keys.complete].map((key) => preferences.get(key)));
      if (creation === 'pending' || intent === 'restore' || complete !== 'true') return false;
      try {
        return (await identity.restoreCompletedMobileIdentity()) != null;
      } catch {
        return false;
      }
    },

    async hasPendingLibraryRecovery() {
      return (await preferences.get(keys.intent)) === 'restore';
    },
  };
}
