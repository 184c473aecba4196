// The page's Drive authorization: the desktop adapter over the backend client, the browser flow and the
// credential storage. Outside the desktop shell the Google web pop-up would take its place.
import { apiFetch, apiRequest } from '@/api';
import { accountSignIn, authorizeGoogleInBrowser, restoreMobileIdentitySession } from '@/identity';
import { credentialsStorage } from '@/storage';
import { GoogleDriveDesktopAuthAdapter, type GoogleDriveAuthEnvironment } from './googleDriveAuth';

/** The application's environment of the desktop adapter. */
export function applicationDriveAuthEnvironment(): GoogleDriveAuthEnvironment {
  return {
    credentials: credentialsStorage,
    renew: async () => (await apiRequest<{ data: unknown }>('/api/v1/oauth/google/token', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}',
    })).data,
    revoke: async () => {
      await apiFetch('/api/v1/oauth/google', { method: 'DELETE' });
    },
    hasDeviceSession: async () => (await restoreMobileIdentitySession()) !== null,
    authorize: (nonce) => authorizeGoogleInBrowser({ purpose: 'drive', ...(nonce === undefined ? {} : { nonce }) }),
    prepareAdministratorProof: () => accountSignIn.prepareDriveAdministratorProof(),
  };
}

/**
 * The page's one Drive authorization. seam: in a plain browser the Google web pop-up adapter takes its
 * place once the web client sign-in arrives; until then the desktop adapter serves every page.
 */
export const googleDriveAuth = new GoogleDriveDesktopAuthAdapter(applicationDriveAuthEnvironment());
