// The page's Drive authorization: inside the desktop shell the browser flow through the backend,
// elsewhere Google's pop-up with the build's web client id; both over the credential storage.
import { apiFetch, apiRequest, env } from '@/api';
import { accountSignIn, authorizeGoogleInBrowser, restoreMobileIdentitySession } from '@/identity';
import { isInsideShell } from '@/shell';
import { credentialsStorage, withOperationLock } from '@/storage';
import { GoogleDriveDesktopAuthAdapter, type StoredDriveAuthorization, type StoredDriveEnvironment } from './googleDriveAuth';
import { GOOGLE_TOKEN_REFRESH_LOCK, GoogleDriveWebAuthAdapter, loadGoogleIdentityServices } from './googleDriveWebAuth';

// Renewal, disconnection and the session check, as both adapters send them.
function storedDriveEnvironment(): StoredDriveEnvironment {
  return {
    credentials: credentialsStorage,
    renew: async () => (await apiRequest<{ data: unknown }>('/api/v1/oauth/google/token', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}',
    })).data,
    revoke: async () => {
      await apiFetch('/api/v1/oauth/google', { method: 'DELETE' });
    },
    hasDeviceSession: async () => (await restoreMobileIdentitySession()) !== null,
  };
}

function createGoogleDriveAuth(): StoredDriveAuthorization {
  if (isInsideShell()) {
    return new GoogleDriveDesktopAuthAdapter({
      ...storedDriveEnvironment(),
      authorize: (nonce) => authorizeGoogleInBrowser({ purpose: 'drive', ...(nonce === undefined ? {} : { nonce }) }),
      prepareAdministratorProof: () => accountSignIn.prepareDriveAdministratorProof(),
    });
  }
  return new GoogleDriveWebAuthAdapter({
    ...storedDriveEnvironment(),
    ...(env.EXPO_PUBLIC_GOOGLE_WEB_CLIENT_ID === undefined ? {} : { webClientId: env.EXPO_PUBLIC_GOOGLE_WEB_CLIENT_ID }),
    withRenewalLock: (operation) => withOperationLock(GOOGLE_TOKEN_REFRESH_LOCK, operation),
    loadIdentityServices: () => loadGoogleIdentityServices(),
    exchangeCode: async (body, withDevice) => (await apiRequest<{ data: unknown }>(
      withDevice ? '/api/v1/oauth/google/callback' : '/api/v1/oauth/google/recovery/callback',
      { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) },
      withDevice ? {} : { authenticated: false, retryAuthentication: false },
    )).data,
    origin: () => globalThis.location?.origin,
  });
}

/** The page's one Drive authorization: the desktop adapter inside the shell, the web adapter elsewhere. */
export const googleDriveAuth = createGoogleDriveAuth();
