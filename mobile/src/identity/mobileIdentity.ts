import { setAccessTokenProvider, setTokenRefreshHandler } from '@/api';
import { getSyncDatabase, resetLocalLibraryData } from '@/database';
import {
  clearDeviceStorage, createUuid, credentialsStorage, isDeviceResetPending, preferencesStorage,
  setDeviceResetPending, withOperationLock,
} from '@/storage';
import { accountLoginAdapter } from './accountLoginAdapter';
import { createAccountSignIn } from './accountSignIn';
import { setGoogleAuthorizationSession } from './googleBrowserAuthorization';
import { MobileIdentityClient } from './mobileIdentityClient';

/** The page's one device identity client, over the application's stores and locks. */
export const mobileIdentityClient = new MobileIdentityClient({
  preferences: preferencesStorage,
  credentials: credentialsStorage,
  withOperationLock,
  openDatabase: getSyncDatabase,
  createUuid,
  now: () => Date.now(),
  setDeviceResetPending,
  isDeviceResetPending,
  reloadPage: () => globalThis.location.reload(),
  resetLocalLibraryData: () => resetLocalLibraryData(),
  clearDeviceStorage,
  indexedDB: () => globalThis.indexedDB,
  caches: () => globalThis.caches,
});

/** The access token of every authenticated backend request (the API client's token provider). */
export const ensureMobileIdentitySession = () => mobileIdentityClient.ensureMobileIdentitySession();
/** The API client's refresh handler. */
export const refreshDeviceSession = (failedToken?: string) => mobileIdentityClient.refreshDeviceSession(failedToken);
/** The start-up step "device session". */
export const restoreMobileIdentitySession = () => mobileIdentityClient.restoreMobileIdentitySession();
/** A usable access token of one specific identity. */
export const getExistingMobileIdentityToken = (identityId: string, knownBadToken?: string) =>
  mobileIdentityClient.getExistingMobileIdentityToken(identityId, knownBadToken);
/** The device's stored identity, or null. */
export const getStoredIdentity = () => mobileIdentityClient.getStoredIdentity();
/** The stored identity, else a bootstrap without options. */
export const restoreCompletedMobileIdentity = () => mobileIdentityClient.restoreCompletedMobileIdentity();
/** Stores a backend session answer. */
export const saveSession = (response: unknown, expectedToken?: string | null) => mobileIdentityClient.saveSession(response, expectedToken);
/** The device UUID. */
export const deviceId = () => mobileIdentityClient.deviceId();
/** Checks the cloud account's binding to this library with the backend. */
export const verifyStoredLibraryCloudBinding = (provider: string, providerAccountId: string) =>
  mobileIdentityClient.verifyStoredLibraryCloudBinding(provider, providerAccountId);
/** Completes a pending device reset; the start-up sequence calls it before mounting the providers. */
export const completePendingDeviceReset = () => mobileIdentityClient.completePendingDeviceReset();

/** The page's account sign-in over its identity client and the shell's login adapter. */
export const accountSignIn = createAccountSignIn(mobileIdentityClient, accountLoginAdapter);
// Restoring the administrator library needs the administrator's own sign-in.
mobileIdentityClient.setAdministratorCloudSignIn(accountSignIn.authenticateAdministratorCloud);

// Every backend request of the page carries this device's session.
setAccessTokenProvider(ensureMobileIdentitySession);
setTokenRefreshHandler(refreshDeviceSession);
// A Google authorization without a device token runs with this device's session when there is one.
setGoogleAuthorizationSession({ restore: restoreMobileIdentitySession, ensure: ensureMobileIdentitySession });
