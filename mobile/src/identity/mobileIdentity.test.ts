// The device identity against a real backend stand-in started by this file.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startBackendStandIn, type BackendStandIn } from '@/testing/backendStandIn';
import { memoryStore, openTestDatabase, testEnvironment, type TestDevice } from './identityTestKit';
import type { MobileIdentityClient, MobileIdentityEnvironment } from './mobileIdentityClient';
import type { LibraryIdentity, StoredSession } from './libraryIdentity';
import type { ApplySwitch } from './preparedIdentity';

let backend: BackendStandIn;
let api: typeof import('@/api');
let Client: typeof MobileIdentityClient;
let directory: string;
let device: TestDevice;
let client: MobileIdentityClient;

beforeAll(async () => {
  backend = await startBackendStandIn();
  // The API client fixes its base address when it loads, so it is loaded after the stand-in started.
  vi.stubEnv('EXPO_PUBLIC_API_URL', backend.url);
  api = await import('@/api');
  ({ MobileIdentityClient: Client } = await import('./mobileIdentityClient'));
  const { i18n, baseI18nInitialization } = await import('@/i18n');
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
}, 60_000);
afterAll(async () => {
  vi.unstubAllEnvs();
  await backend?.stop();
});

function newDevice(): TestDevice {
  return { preferences: memoryStore(), credentials: memoryStore(), persistent: memoryStore(), database: openTestDatabase(join(directory, 'tavrin.db')) };
}

/** A page of the application on `device`, registered with the API client as that page would. */
function openPage(overrides: Partial<MobileIdentityEnvironment> = {}): MobileIdentityClient {
  const page = new Client(testEnvironment(device, overrides));
  api.setAccessTokenProvider(() => page.ensureMobileIdentitySession());
  api.setTokenRefreshHandler((token) => page.refreshDeviceSession(token));
  return page;
}

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), 'tavrin-identity-'));
  device = newDevice();
  client = openPage();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  device.database.close();
  rmSync(directory, { recursive: true, force: true });
});

const storedSession = (): StoredSession | null => {
  const text = device.credentials.entries.get('identity.session');
  return text === undefined ? null : (JSON.parse(text) as StoredSession);
};
const remembered = (): LibraryIdentity | null => {
  const text = device.preferences.entries.get('identity.current');
  return text === undefined ? null : (JSON.parse(text) as LibraryIdentity);
};
const rewriteSession = (change: (session: StoredSession) => void) => {
  const session = storedSession()!;
  change(session);
  device.credentials.entries.set('identity.session', JSON.stringify(session));
};
const whoami = () => api.apiRequest<{ data: LibraryIdentity }>('/test/v1/whoami');

/** Route counts after `action`, minus those before it. */
async function countCalls(action: () => Promise<unknown>): Promise<Record<string, number>> {
  const before = await backend.calls();
  await action();
  const after = await backend.calls();
  const delta: Record<string, number> = {};
  for (const [route, count] of Object.entries(after)) {
    const grown = count - (before[route] ?? 0);
    if (grown > 0 && !route.startsWith('/test/v1/calls')) delta[route] = grown;
  }
  return delta;
}

/** Runs the real fetch for matching URLs and lets `decide` replace the answer. */
function interceptFetch(matches: string, decide: (response: Response, call: number) => Response | Promise<Response>) {
  const realFetch = globalThis.fetch;
  const sent: Headers[] = [];
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const response = await realFetch(input, init);
    if (!String(input).endsWith(matches)) return response;
    sent.push(new Headers(init?.headers));
    return decide(response, sent.length);
  });
  return sent;
}

describe('bootstrap', () => {
  it('stores a session of a new library and authenticates requests with it', async () => {
    const identity = await client.bootstrap({ newLibrary: true });

    expect(identity).toMatchObject({ status: 'provisional' });
    expect(identity.displayUid).toMatch(/^[1-9]\d{7}$/);
    const session = storedSession()!;
    expect(session).toMatchObject({ identity, accessToken: expect.any(String), refreshToken: expect.any(String) });
    expect(session.generation).toMatch(/^[0-9a-f-]{36}$/);
    expect(remembered()).toEqual(identity);
    // The device-wide idempotency key stays for the device's lifetime.
    expect(device.preferences.entries.get('identity.bootstrap-request')).toMatch(/^[0-9a-f-]{36}$/);
    expect((await whoami()).data.id).toBe(identity.id);
  });

  it('never calls the backend without a new-library request', async () => {
    await expect(client.bootstrap()).rejects.toThrow('account_sign_in_required');
    await expect(client.ensureMobileIdentitySession()).rejects.toThrow('account_sign_in_required');
    const known = { id: 'remembered-id', status: 'active', displayUid: '12345678' };
    device.preferences.entries.set('identity.current', JSON.stringify(known));
    const calls = await countCalls(async () => {
      expect(await client.bootstrap()).toEqual(known);
      expect(await client.restoreCompletedMobileIdentity()).toEqual(known);
      await expect(client.ensureMobileIdentitySession()).rejects.toThrow('Failed to prepare device authentication.');
    });
    expect(calls).toEqual({});
  });

  it.each([
    { name: 'keeps a provisional identity', status: 'provisional', role: undefined, replaced: false },
    { name: 'replaces an active identity', status: 'active', role: undefined, replaced: true },
    { name: 'replaces a provisional administrator', status: 'provisional', role: 'admin', replaced: true },
  ])('with newLibrary $name', async ({ status, role, replaced }) => {
    const first = await client.bootstrap({ newLibrary: true });
    rewriteSession((session) => Object.assign(session.identity, { status, role }));
    const before = storedSession()!;
    const next = await client.bootstrap({ newLibrary: true });
    expect(next.id !== first.id).toBe(replaced);
    expect(storedSession()!.generation !== before.generation).toBe(replaced);
  });

  it('reuses the replacement idempotency key when the first answer was lost', async () => {
    const old = await client.bootstrap({ newLibrary: true });
    rewriteSession((session) => { session.identity.status = 'active'; });
    let lost: { data: { identity: LibraryIdentity } } | undefined;
    const sent = interceptFetch('/api/v1/identity/bootstrap', async (response, call) => {
      if (call > 1) return response;
      lost = await response.json();
      throw new TypeError('fetch failed');
    });

    await expect(client.bootstrap({ newLibrary: true })).rejects.toThrow('fetch failed');
    const key = device.preferences.entries.get(`identity.new-library:${old.id}`);
    expect(storedSession()!.identity.id).toBe(old.id);
    const created = await client.bootstrap({ newLibrary: true });

    expect(sent.map((headers) => headers.get('idempotency-key'))).toEqual([key, key]);
    expect(created.id).toBe(lost!.data.identity.id);
    expect(storedSession()!.identity.id).toBe(created.id);
    expect(device.preferences.entries.has(`identity.new-library:${old.id}`)).toBe(false);
  });
});

describe('renewal', () => {
  it('renews once after a 401 and repeats the request once', async () => {
    const identity = await client.bootstrap({ newLibrary: true });
    const before = storedSession()!;
    await backend.expireAccessToken(before.accessToken);

    const calls = await countCalls(async () => expect((await whoami()).data.id).toBe(identity.id));

    expect(calls).toEqual({ '/test/v1/whoami': 2, '/api/v1/sessions/refresh': 1 });
    const after = storedSession()!;
    expect(after.accessToken).not.toBe(before.accessToken);
    expect(after.refreshToken).not.toBe(before.refreshToken);
    // A refresh of the same identity keeps its generation.
    expect(after.generation).toBe(before.generation);
  });

  it('renews once when two requests are refused with the same token', async () => {
    await client.bootstrap({ newLibrary: true });
    await backend.expireAccessToken(storedSession()!.accessToken);
    let outcomes: PromiseSettledResult<unknown>[] = [];

    const calls = await countCalls(async () => { outcomes = await Promise.allSettled([whoami(), whoami()]); });

    expect(calls['/api/v1/sessions/refresh']).toBe(1);
    // The caller that waited finds the token already replaced: its refusal stands.
    expect(outcomes.map((outcome) => outcome.status).sort()).toEqual(['fulfilled', 'rejected']);
    const refused = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected')!;
    expect(refused.reason).toMatchObject({ name: 'ApiError', status: 401 });
    expect((await whoami()).data.id).toBe(storedSession()!.identity.id);
  });

  it('drops the session but keeps the identity when the refresh token is refused', async () => {
    const identity = await client.bootstrap({ newLibrary: true });
    const { accessToken, generation } = storedSession()!;
    await backend.revokeSession(accessToken);

    await expect(whoami()).rejects.toMatchObject({ status: 401 });

    expect(storedSession()).toBeNull();
    expect(await client.getStoredIdentity()).toEqual(identity);
    expect(client.lastDroppedGeneration()).toBe(generation);
    expect(await client.restoreMobileIdentitySession()).toBeNull();
    await expect(client.ensureMobileIdentitySession()).rejects.toThrow('Failed to prepare device authentication.');
  });

  it.each([
    { name: 'a 403 drops the session', answer: () => new Response('{}', { status: 403 }), kept: false },
    { name: 'a server error keeps it', answer: () => new Response('{}', { status: 503 }), kept: true },
    { name: 'a network failure keeps it', answer: () => { throw new TypeError('fetch failed'); }, kept: true },
  ])('$name', async ({ answer, kept }) => {
    const identity = await client.bootstrap({ newLibrary: true });
    const before = storedSession()!;
    rewriteSession((session) => { session.expiresAt = new Date(Date.now() + 1_000).toISOString(); });
    interceptFetch('/api/v1/sessions/refresh', answer);

    expect(await client.refreshDeviceSession()).toBeNull();

    expect(storedSession()?.accessToken ?? null).toBe(kept ? before.accessToken : null);
    expect(await client.getStoredIdentity()).toEqual(identity);
    if (kept) await expect(client.ensureMobileIdentitySession()).rejects.toThrow('Failed to renew device authentication.');
  });

  it.each([
    { seconds: 59, refreshes: 1 },
    { seconds: 61, refreshes: 0 },
  ])('a session expiring in $seconds s is used after $refreshes refresh(es)', async ({ seconds, refreshes }) => {
    await client.bootstrap({ newLibrary: true });
    rewriteSession((session) => { session.expiresAt = new Date(Date.now() + seconds * 1000).toISOString(); });
    const before = storedSession()!.accessToken;
    let token = '';

    const calls = await countCalls(async () => { token = await client.ensureMobileIdentitySession(); });

    expect(calls['/api/v1/sessions/refresh'] ?? 0).toBe(refreshes);
    expect(token === before).toBe(refreshes === 0);
    expect(token).toBe(storedSession()!.accessToken);
  });

  it('hands out a token only for the wanted identity and never the known bad one', async () => {
    const identity = await client.bootstrap({ newLibrary: true });
    const first = storedSession()!.accessToken;
    await expect(client.getExistingMobileIdentityToken('another-identity')).rejects.toMatchObject({
      status: 401, code: 'UNAUTHORIZED', message: 'Sign in again to delete your account.',
    });
    expect(await client.getExistingMobileIdentityToken(identity.id)).toBe(first);
    const renewed = await client.getExistingMobileIdentityToken(identity.id, first);
    expect(renewed).not.toBe(first);
    expect(renewed).toBe(storedSession()!.accessToken);
  });
});

describe('account deletion', () => {
  it('deletes the account once, then requests the device reset', async () => {
    const reloadPage = vi.fn();
    client = openPage({ reloadPage });
    const identity = await client.bootstrap({ newLibrary: true });
    const token = storedSession()!.accessToken;

    const calls = await countCalls(() => Promise.all([client.requestAccountDeletion(), client.requestAccountDeletion()]));

    expect(calls).toEqual({ '/api/v1/identity': 1 });
    expect(device.preferences.entries.get('identity.deletion-completed')).toBe(identity.id);
    expect(device.persistent.entries.get('TAVRIN_DEVICE_RESET_PENDING')).toBe('true');
    expect(reloadPage).toHaveBeenCalledTimes(1);
    const refused = await fetch(`${backend.url}/test/v1/whoami`, { headers: { authorization: `Device ${token}` } });
    expect(refused.status).toBe(401);
  });

  it('keeps the reset pending when the reload fails, without deleting twice', async () => {
    client = openPage({ reloadPage: () => { throw new Error('reload refused'); } });
    await client.bootstrap({ newLibrary: true });
    await expect(client.requestAccountDeletion()).rejects.toThrow('Your account was deleted. Restart Tavrin to finish resetting this device.');
    expect(device.persistent.entries.get('TAVRIN_DEVICE_RESET_PENDING')).toBe('true');
    const calls = await countCalls(() => client.requestAccountDeletion().catch(() => undefined));
    expect(calls).toEqual({});
  });

  it('fails with a message when there is no identity or the backend refuses', async () => {
    await expect(client.requestAccountDeletion()).rejects.toThrow('Sign in again to delete your account.');
    await client.bootstrap({ newLibrary: true });
    await backend.revokeSession(storedSession()!.accessToken);
    await expect(client.requestAccountDeletion()).rejects.toThrow('Could not delete your account. Please try again.');
    expect(device.preferences.entries.has('identity.deletion-completed')).toBe(false);
    expect(device.persistent.entries.has('TAVRIN_DEVICE_RESET_PENDING')).toBe(false);
  });
});

/** A real session answer of the stand-in for another device's new library. */
async function otherLibrarySession(): Promise<{ data: { identity: LibraryIdentity; session: Record<string, string> } }> {
  const response = await fetch(`${backend.url}/api/v1/identity/bootstrap`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ deviceId: crypto.randomUUID() }),
  });
  return response.json() as Promise<{ data: { identity: LibraryIdentity; session: Record<string, string> } }>;
}

const libraryRow = () => (device.database.raw.prepare('SELECT id FROM library').get() as { id: string } | undefined)?.id ?? null;

describe('identity switch', () => {
  /** Switches the local library row inside the transaction that carries the marker. */
  const switchLibrary = (to: string): ApplySwitch => (publish) =>
    device.database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('DELETE FROM library');
      await transaction.runAsync('INSERT INTO library(id) VALUES(?)', [to]);
      await publish(transaction);
    });

  it('commits the session and the library together and only once', async () => {
    const source = await client.bootstrap({ newLibrary: true });
    const target = await otherLibrarySession();
    const prepared = await client.prepareSwitch(target);
    expect(prepared).toMatchObject({ identity: target.data.identity, sourceId: source.id });

    await prepared.commit(switchLibrary(target.data.identity.id));

    expect(libraryRow()).toBe(target.data.identity.id);
    expect(storedSession()).toMatchObject({ identity: target.data.identity, accessToken: target.data.session.accessToken });
    expect(remembered()).toEqual(target.data.identity);
    expect(device.credentials.entries.has('identity.pending-transition')).toBe(false);
    expect(device.preferences.entries.has('identity.pending-transition-hint')).toBe(false);
    await expect(prepared.commit()).rejects.toThrow('session_changed');
    expect((await whoami()).data.id).toBe(target.data.identity.id);
  });

  it.each([
    { name: 'a transaction failing before the marker keeps the old session', failBefore: true, committed: false },
    { name: 'a failure after the marker committed counts as committed', failBefore: false, committed: true },
  ])('$name', async ({ failBefore, committed }) => {
    const source = await client.bootstrap({ newLibrary: true });
    const target = await otherLibrarySession();
    const prepared = await client.prepareSwitch(target);
    const failure = new Error('disk full');
    const apply: ApplySwitch = failBefore
      ? () => device.database.withExclusiveTransactionAsync(async () => { throw failure; })
      : async (publish) => {
        await switchLibrary(target.data.identity.id)(publish);
        throw failure;
      };

    const outcome = prepared.commit(apply);

    if (committed) await expect(outcome).resolves.toBeUndefined();
    else await expect(outcome).rejects.toBe(failure);
    expect(storedSession()!.identity.id).toBe(committed ? target.data.identity.id : source.id);
    expect(remembered()!.id).toBe(committed ? target.data.identity.id : source.id);
  });

  it('refuses a switch whose callback never published, and one prepared before another window replaced the session', async () => {
    const source = await client.bootstrap({ newLibrary: true });
    const unpublished = await client.prepareSwitch(await otherLibrarySession());
    await expect(unpublished.commit(async () => undefined)).rejects.toThrow('identity_transition_not_committed');
    expect(storedSession()!.identity.id).toBe(source.id);

    const stale = await client.prepareSwitch(await otherLibrarySession());
    const otherWindow = new Client(testEnvironment(device));
    await otherWindow.saveSession(await otherLibrarySession());
    await expect(stale.commit()).rejects.toThrow('session_changed');

    await expect(client.saveSession(await otherLibrarySession(), 'not-the-stored-token')).rejects.toThrow('session_changed');
  });

  it('keeps the stored session unchanged when committing the current session', async () => {
    await client.bootstrap({ newLibrary: true });
    const before = device.credentials.entries.get('identity.session');
    await (await client.prepareCurrent()).commit();
    expect(device.credentials.entries.get('identity.session')).toBe(before);
  });

  /** Starts a switch and leaves it where a process that ended at `stage` would have. */
  async function interruptedSwitch(stage: 'journal' | 'marker') {
    const source = await client.bootstrap({ newLibrary: true });
    const target = await otherLibrarySession();
    const prepared = await client.prepareSwitch(target);
    let reached!: () => void;
    const stopped = new Promise<void>((resolve) => { reached = resolve; });
    const forever = new Promise<void>(() => undefined);
    void prepared.commit(async (publish) => {
      if (stage === 'marker') await switchLibrary(target.data.identity.id)(publish);
      reached();
      await forever;
    });
    await stopped;
    return { source, target: target.data.identity };
  }

  it.each([
    { stage: 'journal' as const, committed: false },
    { stage: 'marker' as const, committed: true },
  ])('settles a switch interrupted after the $stage on the next read', async ({ stage, committed }) => {
    const { source, target } = await interruptedSwitch(stage);
    const restarted = openPage();

    const identity = await restarted.getStoredIdentity();

    const expected = committed ? target : source;
    expect(identity).toEqual(expected);
    expect(storedSession()!.identity).toEqual(expected);
    expect(libraryRow()).toBe(committed ? target.id : null);
    expect(device.credentials.entries.has('identity.pending-transition')).toBe(false);
    expect(device.preferences.entries.has('identity.pending-transition-hint')).toBe(false);
    expect((await whoami()).data.id).toBe(expected.id);
  });

  it.each([
    { stage: 'journal' as const, committed: false },
    { stage: 'marker' as const, committed: true },
  ])('settles from the hint alone when the credentials lost the journal after the $stage', async ({ stage, committed }) => {
    const { source, target } = await interruptedSwitch(stage);
    device.credentials.entries.delete('identity.pending-transition');
    const restarted = openPage();

    expect(await restarted.getStoredIdentity()).toEqual(committed ? target : source);
    // A session of the other side is not kept.
    expect(storedSession()?.identity.id ?? null).toBe(committed ? target.id : source.id);
    expect(device.preferences.entries.has('identity.pending-transition-hint')).toBe(false);
  });
});
