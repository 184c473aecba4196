export type { BootstrapOptions } from './bootstrap';
export type { DeviceResetEnvironment, DeviceResetRequest } from './deviceReset';
export type { IdentityEnvironment, OperationLock } from './deviceSession';
export {
  IDENTITY_BOOTSTRAP_LOCK, IDENTITY_COMMIT_LOCK, IDENTITY_REFRESH_LOCK, IDENTITY_TRANSITION_HINT_KEY, IDENTITY_TRANSITION_KEY,
} from './identityKeys';
export { recoverIdentityTransition } from './identityTransition';
export type { MarkerStatements, OpenMarkerDatabase, TransitionHint, TransitionJournal } from './identityTransition';
export type { LibraryIdentity, SessionResponse, StoredSession } from './libraryIdentity';
export {
  completePendingDeviceReset, deviceId, ensureMobileIdentitySession, getExistingMobileIdentityToken, getStoredIdentity,
  mobileIdentityClient, refreshDeviceSession, restoreCompletedMobileIdentity, restoreMobileIdentitySession, saveSession,
  verifyStoredLibraryCloudBinding, accountSignIn,
} from './mobileIdentity';
export { MobileIdentityClient, providerWireName } from './mobileIdentityClient';
export type { MobileIdentityEnvironment } from './mobileIdentityClient';
export type { ApplySwitch, PreparedIdentity, PublishIdentityTransition, SwitchBaseline } from './preparedIdentity';
export {
  beginExternalAuthentication, useExternalAuthentication, useExternalAuthenticationShownElsewhere, useExternalAuthenticationShownInPlace,
} from './externalAuthentication';
export type { ExternalAuthentication } from './externalAuthentication';
export { APPLE_SIGN_IN_ISSUER, fetchAccount, hasAppleSignIn, verifyCloudBinding } from './accountApi';
export type { AccountSummary, CloudBinding } from './accountApi';
export { accountLoginAdapter, createAccountLoginAdapter } from './accountLoginAdapter';
export type { AccountCredential, AccountLoginAdapter, AccountSignInMethod } from './accountLoginAdapter';
export { createAccountSignIn } from './accountSignIn';
export type { AccountSignInAttempt, VerifiedSignIn } from './accountSignIn';
export { authorizeAppleInBrowser } from './appleBrowserAuthorization';
export {
  GoogleAuthorizationFailedError, GoogleDriveConnectionCancelledError, authorizeGoogleInBrowser, setGoogleAuthorizationSession,
} from './googleBrowserAuthorization';
export type { GoogleAuthorizationRequest, GoogleAuthorizationResult, GoogleAuthorizationSession } from './googleBrowserAuthorization';
export {
  ADMINISTRATOR_LIBRARY_CODE, LIBRARY_RECOVERY_VERSION, LibraryRecoveryService, recoverySecretFactory, validateEnvelope,
} from './libraryRecovery';
export type { LibraryRecoveryRecord, LibraryRecoveryStore, RecoveryProvider } from './libraryRecovery';
export type { DeletionCancellation } from './recoveryRequests';
