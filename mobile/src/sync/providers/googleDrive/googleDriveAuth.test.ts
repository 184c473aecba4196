// The Drive authorization against the real backend stand-in, and the provider over the Drive stand-in
// checking the backend's tokens: connect in the browser, renew an expired token through the backend,
// report a revoked grant, disconnect.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { memoryStore } from '@/identity/identityTestKit';
import { useStandInDevices } from '@/identity/standInDevices';
import type { MobileIdentityClient } from '@/identity';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { SyncError } from '../../errors';
import { driveEntity } from './driveTesting';
import { GoogleDriveSyncProvider } from './GoogleDriveSyncProvider';
import type { GoogleDriveAuthEnvironment } from './googleDriveAuth';

const { backend, newDevice } = useStandInDevices();
let drive: DriveStandIn;
let api: typeof import('@/api');
let browserFlow: typeof import('@/identity/googleBrowserAuthorization');
let external: typeof import('@/identity/externalAuthentication');
let signInModule: typeof import('@/identity/accountSignIn');
let loginModule: typeof import('@/identity/accountLoginAdapter');
// Loaded after the stand-in starts, so the API client has its address.
let DESKTOP_SESSION_KEY: string;
let GOOGLE_RECOVERY_TICKET_KEY: string;
let GoogleDriveDesktopAuthAdapter: typeof import('./googleDriveAuth').GoogleDriveDesktopAuthAdapter;
let googleTokenRefreshError: typeof import('./googleDriveAuth').googleTokenRefreshError;
let validateGoogleAccess: typeof import('./googleDriveAuth').validateGoogleAccess;
beforeAll(async () => {
  ({ DESKTOP_SESSION_KEY, GOOGLE_RECOVERY_TICKET_KEY, GoogleDriveDesktopAuthAdapter, googleTokenRefreshError, validateGoogleAccess } = await import('./googleDriveAuth'));
  api = await import('@/api');
  browserFlow = await import('@/identity/googleBrowserAuthorization');
  signInModule = await import('@/identity/accountSignIn');
  loginModule = await import('@/identity/accountLoginAdapter');
  external = await import('@/identity/externalAuthentication');
  drive = await startDriveStandIn({ checkToken: (token) => backend().googleAccountOf(token) });
});
afterAll(() => drive?.stop());

let accounts = 0;

// A device of a new library whose browser finishes Google's page as `accountId` (or cancels it).
async function connectedDevice(options: { finish?: 'complete' | 'cancel' | 'fail'; now?: () => number; withProof?: boolean } = {}) {
  const accountId = `drive-user-${++accounts}`;
  const page: MobileIdentityClient = newDevice();
  await page.bootstrap({ newLibrary: true });
  const credentials = memoryStore();
  const signIn = signInModule.createAccountSignIn(page, loginModule.createAccountLoginAdapter({ insideShell: () => true }));
  const environment: GoogleDriveAuthEnvironment = {
    credentials,
    renew: async () => (await api.apiRequest<{ data: unknown }>('/api/v1/oauth/google/token', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}',
    })).data,
    revoke: async () => void (await api.apiFetch('/api/v1/oauth/google', { method: 'DELETE' })),
    hasDeviceSession: async () => (await page.restoreMobileIdentitySession()) !== null,
    authorize: (nonce) => browserFlow.authorizeGoogleInBrowser({ purpose: 'drive', ...(nonce === undefined ? {} : { nonce }) }, {
      session: { restore: () => page.restoreMobileIdentitySession(), ensure: () => page.ensureMobileIdentitySession() },
      openBrowser: async () => {
        if (options.finish === 'cancel') setTimeout(() => external.currentExternalAuthentication()?.cancel(), 0);
        else await backend().completeGoogleAuthorization(accountId, options.finish === 'fail' ? 'failed' : 'complete', `${accountId}@example.com`);
      },
    }),
    ...(options.now === undefined ? {} : { now: options.now }),
    ...(options.withProof === true ? { prepareAdministratorProof: () => signIn.prepareDriveAdministratorProof() } : {}),
  };
  const auth = new GoogleDriveDesktopAuthAdapter(environment);
  const provider = new GoogleDriveSyncProvider(auth, { apiOrigin: drive.origin });
  const stored = async () => JSON.parse((await credentials.get(DESKTOP_SESSION_KEY)) ?? 'null') as { accessToken: string; expiresAt: number } | null;
  return { accountId, auth, provider, credentials, stored, signIn };
}

describe('desktop Drive authorization', () => {
  it('connects through the browser and syncs; an expired token is renewed through the backend and the sync goes on', async () => {
    const device = await connectedDevice();
    expect(await device.provider.connect()).toEqual({ kind: 'connected', accountId: device.accountId });
    const first = await device.stored();
    expect(first?.expiresAt).toBeGreaterThan(Date.now());
    await device.provider.push(driveEntity('book-1', 'change-1'));

    await backend().expireGoogleAccessToken(first!.accessToken);
    const pulled = await device.provider.pull();
    expect(pulled.changes.map((change) => change.entity.entityId)).toEqual(['book-1']);
    const renewed = await device.stored();
    expect(renewed?.accessToken).not.toBe(first?.accessToken);
    expect(await backend().googleAccountOf(renewed!.accessToken)).toBe(device.accountId);
  });

  it('renews a token expiring within 30 seconds before use, and uses one with 60 seconds left', async () => {
    let now = Date.now();
    const device = await connectedDevice({ now: () => now });
    await device.auth.connect();
    const session = (await device.stored())!;
    now = session.expiresAt - 60_000;
    expect(await device.auth.getAccessToken()).toBe(session.accessToken);
    now = session.expiresAt - 20_000;
    expect(await device.auth.getAccessToken()).not.toBe(session.accessToken);
  });

  it('reports a revoked grant as "action-required" and stops at the first failed renewal', async () => {
    let now = Date.now();
    const device = await connectedDevice({ now: () => now });
    await device.auth.connect();
    await backend().revokeGoogleAccount(device.accountId);
    now = (await device.stored())!.expiresAt;
    expect(await device.auth.getConnectionStatus()).toEqual({ kind: 'action-required', reason: 'authentication-required' });
    const error = await device.auth.getAccessToken().catch((caught: unknown) => caught);
    expect(error).toMatchObject({ code: 'authentication-required', message: 'Google token refresh failed' });
  });

  it('disconnecting tells the backend, which refuses the grant afterwards; a closed page cancels the connection and a refusal asks to connect again', async () => {
    const device = await connectedDevice();
    await device.auth.connect();
    const token = (await device.stored())!.accessToken;
    await device.auth.disconnect();
    expect(await device.credentials.get(DESKTOP_SESSION_KEY)).toBeNull();
    expect(await device.auth.getConnectionStatus()).toEqual({ kind: 'disconnected' });
    expect(await backend().googleAccountOf(token)).toBeUndefined();
    await expect(device.auth.getAccessToken()).rejects.toMatchObject({ code: 'authentication-required', message: 'Reconnect Google Drive to continue syncing' });

    const cancelled = await connectedDevice({ finish: 'cancel' });
    await expect(cancelled.auth.connect()).rejects.toBeInstanceOf(browserFlow.GoogleDriveConnectionCancelledError);
    const refused = await connectedDevice({ finish: 'fail' });
    const error = await refused.auth.connect().catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(SyncError);
    expect(error).toMatchObject({ code: 'authentication-required', message: 'Google authorization failed. Try connecting again.' });
  });
});

describe('the Drive account proof', () => {
  it('signs in with the proof the connection captured, for that Drive account only', async () => {
    const device = await connectedDevice({ withProof: true });
    const connection = await device.auth.connect();
    await expect(device.signIn.authenticateAdministratorCloud('google-drive', 'another-drive')).rejects.toThrow('account_sign_in_required');
    // The backend accepts the proof and answers that no account uses this Google sign-in yet.
    await expect(device.signIn.authenticateAdministratorCloud('google-drive', connection.accountId)).rejects.toMatchObject({
      status: 401, messageParams: { reason: 'not_registered' },
    });
  });
});

describe('stored sessions and renewal answers', () => {
  const session = { accessToken: 'old', expiresAt: 1_000_000, connection: { accountId: 'acct' } };
  const adapterWith = (stored: string | null, renew: () => Promise<unknown>) => {
    const credentials = memoryStore();
    if (stored !== null) credentials.entries.set(DESKTOP_SESSION_KEY, stored);
    const adapter = new GoogleDriveDesktopAuthAdapter({
      credentials, renew, revoke: async () => {}, hasDeviceSession: async () => false, authorize: async () => ({}), now: () => 2_000_000,
    });
    return { adapter, credentials };
  };

  it.each(['{', '{"accessToken":"t","expiresAt":"soon","connection":{"accountId":"a"}}', '{"accessToken":"t","expiresAt":5}'])(
    'a stored value %s is deleted and reads as disconnected', async (stored) => {
      const { adapter, credentials } = adapterWith(stored, async () => ({}));
      expect(await adapter.getConnectionStatus()).toEqual({ kind: 'disconnected' });
      expect(credentials.entries.has(DESKTOP_SESSION_KEY)).toBe(false);
    },
  );

  it('a renewal for another account fails and leaves the stored session; a ticket in the answer is kept', async () => {
    const other = adapterWith(JSON.stringify(session), async () => ({ accessToken: 'new', expiresAt: '2030-01-01T00:00:00Z', accountId: 'someone-else' }));
    await expect(other.adapter.getAccessToken()).rejects.toMatchObject({ code: 'account-mismatch', message: 'Google token belongs to another account' });
    expect(JSON.parse(other.credentials.entries.get(DESKTOP_SESSION_KEY)!)).toEqual(session);

    const ticketed = adapterWith(JSON.stringify(session), async () => ({ accessToken: 'new', expiresAt: '2030-01-01T00:00:00Z', accountId: 'acct', recoveryTicket: 'rt' }));
    expect(await ticketed.adapter.getAccessToken()).toBe('new');
    expect(JSON.parse(ticketed.credentials.entries.get(GOOGLE_RECOVERY_TICKET_KEY)!)).toEqual({ accountId: 'acct', ticket: 'rt' });
  });

  it.each([
    [{ accessToken: 't', expiresAt: 'never', accountId: 'a' }],
    [{ expiresAt: '2030-01-01T00:00:00Z', accountId: 'a' }],
    [{ accessToken: 't', expiresAt: '2030-01-01T00:00:00Z' }],
  ])('%o is an invalid token answer', (answer) => {
    expect(() => validateGoogleAccess(answer)).toThrow('Invalid Google token response');
  });

  it.each([
    [401, 'authentication-required'], [403, 'permission-revoked'], [429, 'rate-limited'], [500, 'provider-unavailable'],
  ])('a renewal answered %i is "%s"', (status, code) => {
    const error = googleTokenRefreshError(new api.ApiError({ status, message: 'x', diagnostic: { method: 'POST', path: '/' } }));
    expect([error.code, error.message]).toEqual([code, 'Google token refresh failed']);
  });

  it('a renewal that never got an answer is "network-unavailable"; a sync error stays as it is', () => {
    expect(googleTokenRefreshError(new TypeError('fetch failed')).code).toBe('network-unavailable');
    const own = new SyncError('quota-exceeded', 'full');
    expect(googleTokenRefreshError(own)).toBe(own);
  });
});
