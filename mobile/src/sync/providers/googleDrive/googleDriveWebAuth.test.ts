// The web Drive authorization: Google's pop-up played by a stand-in of its client (Google's script cannot
// load here), the code exchanged by the real backend stand-in, renewals collapsing under the lock.
import { beforeAll, describe, expect, it } from 'vitest';
import { memoryStore } from '@/identity/identityTestKit';
import { useStandInDevices } from '@/identity/standInDevices';
import { createOperationLock } from '@/storage/operationLock';
import type { GoogleDriveWebAuthEnvironment, GoogleIdentityServices } from './googleDriveWebAuth';

const { backend, newDevice } = useStandInDevices();
let api: typeof import('@/api');
let web: typeof import('./googleDriveWebAuth');
let identity: typeof import('@/identity/googleBrowserAuthorization');
beforeAll(async () => {
  api = await import('@/api');
  web = await import('./googleDriveWebAuth');
  identity = await import('@/identity/googleBrowserAuthorization');
});

type PopUp = (config: Parameters<GoogleIdentityServices['accounts']['oauth2']['initCodeClient']>[0]) => Promise<void> | void;

let accounts = 0;

// A page of a new library whose Google pop-up behaves as `popUp` says.
async function webPage(popUp: PopUp, overrides: Partial<GoogleDriveWebAuthEnvironment> = {}) {
  const page = newDevice();
  await page.bootstrap({ newLibrary: true });
  const credentials = memoryStore();
  const renewals: number[] = [];
  const lock = createOperationLock(() => null);
  const services: GoogleIdentityServices = {
    accounts: { oauth2: { initCodeClient: (config) => ({ requestCode: () => void popUp(config) }) } },
  };
  const environment: GoogleDriveWebAuthEnvironment = {
    credentials,
    webClientId: '1-test.apps.googleusercontent.com',
    renew: async () => {
      renewals.push(Date.now());
      return (await api.apiRequest<{ data: unknown }>('/api/v1/oauth/google/token', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })).data;
    },
    revoke: async () => void (await api.apiFetch('/api/v1/oauth/google', { method: 'DELETE' })),
    hasDeviceSession: async () => (await page.restoreMobileIdentitySession()) !== null,
    withRenewalLock: (operation) => lock('tavrin.google-token:refresh', operation),
    loadIdentityServices: async () => services,
    exchangeCode: async (body, withDevice) => (await api.apiRequest<{ data: unknown }>(
      withDevice ? '/api/v1/oauth/google/callback' : '/api/v1/oauth/google/recovery/callback',
      { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) },
      withDevice ? {} : { authenticated: false, retryAuthentication: false },
    )).data,
    origin: () => 'http://127.0.0.1:8081',
    ...overrides,
  };
  return { adapter: new web.GoogleDriveWebAuthAdapter(environment), credentials, renewals };
}

const codeOf = async (subject: string) => {
  const response = await fetch(`${backend().url}/test/v1/oauth/google/codes`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ subject }),
  });
  return ((await response.json()) as { data: { code: string } }).data.code;
};

describe('web Drive authorization', () => {
  it('exchanges the pop-up\'s code through the backend and renews once for concurrent callers', async () => {
    const subject = `web-drive-${++accounts}`;
    const { adapter, credentials, renewals } = await webPage(async (config) => {
      expect(config).toMatchObject({ scope: 'https://www.googleapis.com/auth/drive.appdata', ux_mode: 'popup', prompt: 'consent' });
      config.callback({ code: await codeOf(subject) });
    });
    expect(await adapter.connect()).toEqual({ accountId: subject });
    expect(await adapter.getConnectionStatus()).toEqual({ kind: 'connected', accountId: subject });
    const stored = JSON.parse((await credentials.get(web.WEB_SESSION_KEY))!) as { accessToken: string };
    const [first, second] = await Promise.all([adapter.refreshAccessToken(stored.accessToken), adapter.refreshAccessToken(stored.accessToken)]);
    expect(first).toBe(second);
    expect(first).not.toBe(stored.accessToken);
    expect(renewals).toHaveLength(1);
    expect(await backend().googleAccountOf(first)).toBe(subject);
  });

  it.each([
    ['a closed pop-up', { error: { type: 'popup_closed' } }, undefined, 'Google Drive connection was cancelled'],
    ['a pop-up that could not open', { error: { type: 'popup_failed_to_open', message: 'blocked' } }, 'provider-unavailable', 'popup_failed_to_open: blocked'],
    ['another pop-up error', { error: {} }, 'authentication-required', 'Google Drive authorization was cancelled'],
    ['a refusal', { answer: { error: 'access_denied' } }, 'permission-revoked', 'Google Drive authorization was denied'],
    ['another answer error', { answer: { error: 'invalid_scope', error_description: 'Scope refused' } }, 'authentication-required', 'Scope refused'],
  ])('%s fails the connection', async (_name, outcome, code, message) => {
    const { adapter } = await webPage((config) => {
      if ('error' in outcome) config.error_callback(outcome.error);
      else config.callback(outcome.answer);
    });
    const error = await adapter.connect().catch((caught: unknown) => caught);
    expect(error).toMatchObject({ message, ...(code === undefined ? {} : { code }) });
    if (code === undefined) expect(error).toBeInstanceOf(identity.GoogleDriveConnectionCancelledError);
  });

  it('needs a web client id and a page origin', async () => {
    const unconfigured = await webPage(() => {}, { webClientId: undefined });
    await expect(unconfigured.adapter.connect()).rejects.toMatchObject({ code: 'provider-unavailable', message: 'Google Drive OAuth is not configured' });
    const originless = await webPage(async (config) => config.callback({ code: await codeOf('x') }), { origin: () => undefined });
    await expect(originless.adapter.connect()).rejects.toMatchObject({ code: 'provider-unavailable', message: 'Google OAuth requires a browser origin' });
  });

  it('loading Google\'s client outside a page fails; a client already there is reused', async () => {
    await expect(web.loadGoogleIdentityServices({} as typeof globalThis)).rejects.toMatchObject({
      code: 'provider-unavailable', message: 'Google Drive web authentication requires a browser',
    });
    const present = { accounts: { oauth2: { initCodeClient: () => ({ requestCode: () => {} }) } } };
    expect(await web.loadGoogleIdentityServices({ google: present } as unknown as typeof globalThis)).toBe(present);
  });
});
