export type { BootstrapOptions } from './bootstrap';
export type { DeviceResetEnvironment, DeviceResetRequest } from './deviceReset';
export type { IdentityEnvironment, OperationLock } from './deviceSession';
export {
  IDENTITY_BOOTSTRAP_LOCK, IDENTITY_COMMIT_LOCK, IDENTITY_REFRESH_LOCK, IDENTITY_TRANSITION_HINT_KEY, IDENTITY_TRANSITION_KEY,
} from './identityKeys';
export { recoverIdentityTransition } from './identityTransition';
export type { MarkerStatements, OpenMarkerDatabase, TransitionHint, TransitionJournal } from './identityTransition';
export type { LibraryIdentity, SessionResponse, StoredSession } from './libraryIdentity';
export { connectIdentityDatabase } from './localDatabaseSeam';
export type { IdentityDatabaseConnection } from './localDatabaseSeam';
export {
  completePendingDeviceReset, deviceId, ensureMobileIdentitySession, getExistingMobileIdentityToken, getStoredIdentity,
  mobileIdentityClient, refreshDeviceSession, restoreCompletedMobileIdentity, restoreMobileIdentitySession, saveSession,
  verifyStoredLibraryCloudBinding,
} from './mobileIdentity';
export { MobileIdentityClient, providerWireName } from './mobileIdentityClient';
export type { MobileIdentityEnvironment } from './mobileIdentityClient';
export type { ApplySwitch, PreparedIdentity, PublishIdentityTransition } from './preparedIdentity';
export { beginExternalAuthentication, useExternalAuthentication } from './externalAuthentication';
export type { ExternalAuthentication } from './externalAuthentication';
