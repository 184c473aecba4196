// @vitest-environment happy-dom
// The page's own client: registered with the API client on load, over the app's stores and the local
// database (here the test's marker database in its place).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { openTestDatabase, type TestDatabase } from './identityTestKit';

const local = vi.hoisted(() => ({ database: undefined as unknown }));
vi.mock('@/database', async (original) => ({
  ...(await original<typeof import('@/database')>()),
  getSyncDatabase: async () => local.database,
  resetLocalLibraryData: async () => undefined,
}));

let shell: FakeShellControl;
let identity: typeof import('./index');
let api: typeof import('@/api');
let directory: string;
let database: TestDatabase;

beforeAll(async () => {
  // The stores choose the shell's credential store when they load, so the shell comes first.
  shell = installFakeShell();
  identity = await import('./index');
  api = await import('@/api');
  directory = mkdtempSync(join(tmpdir(), 'tavrin-identity-'));
  database = openTestDatabase(join(directory, 'tavrin.db'));
  local.database = database;
}, 60_000);
afterAll(() => {
  database?.close();
  rmSync(directory, { recursive: true, force: true });
  uninstallFakeShell();
  vi.unstubAllGlobals();
});

const libraryIdentity = { id: 'identity-1', status: 'active', displayUid: '12345678' };
const session = { identity: libraryIdentity, accessToken: 'token-1', refreshToken: 'refresh-1', expiresAt: '2999-01-01T00:00:00.000Z', generation: 'g' };

describe('the page client', () => {
  it('supplies its session token to every authenticated request', async () => {
    shell.secrets['tavrin.credentials.identity.session'] = JSON.stringify(session);
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response('{}', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    await api.apiFetch('/api/v1/anything');
    expect(new Headers(fetchMock.mock.calls[0][1].headers).get('authorization')).toBe('Device token-1');
    expect(await identity.getStoredIdentity()).toEqual(libraryIdentity);
    expect(localStorage.getItem('tavrin.preferences.identity.current')).toBe(JSON.stringify(libraryIdentity));
  });

  it('verifies the cloud binding with the device session and passes a conflict on', async () => {
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response('{}', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    await identity.verifyStoredLibraryCloudBinding(identity.providerWireName('google-drive'), 'account-7');
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toMatch(/\/api\/v1\/library\/cloud-binding\/verify$/);
    expect(init.method).toBe('POST');
    expect(JSON.parse(String(init.body))).toEqual({ provider: 'google_drive', providerAccountId: 'account-7' });
    expect(new Headers(init.headers).get('authorization')).toBe('Device token-1');

    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify({ error: { code: 'CONFLICT' } }), { status: 409 }));
    await expect(identity.verifyStoredLibraryCloudBinding('icloud', 'account-7')).rejects.toMatchObject({ status: 409, code: 'CONFLICT' });
  });

  it('settles a pending switch through the local database', async () => {
    const hint = { version: 1, id: 'switch-1', source: libraryIdentity, target: { ...libraryIdentity, id: 'identity-2' } };
    localStorage.setItem('tavrin.preferences.identity.pending-transition-hint', JSON.stringify(hint));
    await expect(identity.completePendingDeviceReset()).resolves.toBeUndefined();
    expect(await identity.getStoredIdentity()).toEqual(libraryIdentity);
    expect(localStorage.getItem('tavrin.preferences.identity.pending-transition-hint')).toBeNull();
  });
});
