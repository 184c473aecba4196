// The stored onboarding steps against a real backend stand-in: the device identity creates real
// libraries, and the preference storage is an in-memory store that can be made to fail one key.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LibraryIdentity, StoredSession } from '@/identity';
import type { MobileIdentityClient } from '@/identity/mobileIdentityClient';
import { memoryStore, openTestDatabase, testEnvironment, type MemoryStore, type TestDevice } from '@/identity/identityTestKit';
import { startBackendStandIn, type BackendStandIn } from '@/testing/backendStandIn';
import { LibraryCreationPersistenceError } from './libraryCreationError';
import { createOnboardingActions, type OnboardingActions } from './onboardingActions';

let backend: BackendStandIn;
let Client: typeof MobileIdentityClient;
let directory: string;
let device: TestDevice;
let identity: MobileIdentityClient;
let actions: OnboardingActions;
let failing: Set<string>;
let events: string[];

beforeAll(async () => {
  backend = await startBackendStandIn();
  // The API client fixes its base address when it loads, so it is loaded after the stand-in started.
  vi.stubEnv('EXPO_PUBLIC_API_URL', backend.url);
  ({ MobileIdentityClient: Client } = await import('@/identity/mobileIdentityClient'));
}, 60_000);
afterAll(async () => {
  vi.unstubAllEnvs();
  await backend?.stop();
});

/** The preference store of the device, failing every write or removal of a key in `failing`. */
function faultyPreferences(store: MemoryStore) {
  const refuse = (key: string) => {
    if (failing.has(key)) throw new Error(`storage refused ${key}`);
  };
  return {
    get: store.get,
    set: async (key: string, value: string) => { refuse(key); await store.set(key, value); },
    remove: async (key: string) => { refuse(key); await store.remove(key); },
  };
}

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), 'tavrin-onboarding-'));
  device = { preferences: memoryStore(), credentials: memoryStore(), persistent: memoryStore(), database: openTestDatabase(join(directory, 'tavrin.db')) };
  identity = new Client(testEnvironment(device));
  failing = new Set();
  events = [];
  actions = createOnboardingActions({ preferences: faultyPreferences(device.preferences), identity, trackAnalytics: (name) => events.push(name) });
});
afterEach(() => {
  device.database.close();
  rmSync(directory, { recursive: true, force: true });
});

const stored = (key: string) => device.preferences.entries.get(key) ?? null;
const bootstrapCalls = async () => (await backend.calls())['/api/v1/identity/bootstrap'] ?? 0;
const rewriteSession = (change: (session: StoredSession) => void) => {
  const session = JSON.parse(device.credentials.entries.get('identity.session')!) as StoredSession;
  change(session);
  device.credentials.entries.set('identity.session', JSON.stringify(session));
};

describe('createLibrary', () => {
  it('creates a provisional library and records it as created, waiting for its code screen', async () => {
    device.preferences.entries.set('library.onboarding-complete', 'true');
    device.preferences.entries.set('library.onboarding-intent', 'restore');
    const created = await actions.createLibrary();

    expect(created).toMatchObject({ status: 'provisional', displayUid: expect.stringMatching(/^[1-9]\d{7}$/) });
    expect(await identity.getStoredIdentity()).toEqual(created);
    expect(JSON.parse(stored('library.onboarding-result')!)).toEqual({ kind: 'created', identityId: created.id });
    expect([stored('library.onboarding-creation'), stored('library.onboarding-complete'), stored('library.onboarding-intent')]).toEqual([null, null, null]);
    expect(await actions.loadNewLibraryIdentity()).toEqual(created);
  });

  it('fails without creating anything when the creation marker cannot be written', async () => {
    failing.add('library.onboarding-creation');
    const before = await bootstrapCalls();
    const failure = await actions.createLibrary().catch((error: unknown) => error);

    expect(failure).toBeInstanceOf(LibraryCreationPersistenceError);
    expect(failure).toMatchObject({ message: 'library-creation-settings-failed', cause: expect.objectContaining({ message: 'storage refused library.onboarding-creation' }) });
    expect((failure as LibraryCreationPersistenceError).identity).toBeUndefined();
    expect(await bootstrapCalls()).toBe(before);
    expect(await identity.getStoredIdentity()).toBeNull();
  });

  it('carries the created identity when recording fails, and the code screen records it again', async () => {
    failing.add('library.onboarding-result');
    const failure = await actions.createLibrary().catch((error: unknown) => error) as LibraryCreationPersistenceError;

    expect(failure).toBeInstanceOf(LibraryCreationPersistenceError);
    const created = failure.identity!;
    expect(created).toEqual(await identity.getStoredIdentity());
    expect(stored('library.onboarding-creation')).toBe('pending');
    expect(stored('library.onboarding-result')).toBeNull();

    // The next start of the code screen finds the library by the marker and records it.
    failing.clear();
    expect(await actions.loadNewLibraryIdentity()).toEqual(created);
    await actions.finishLibraryCreation(created);
    expect(JSON.parse(stored('library.onboarding-result')!)).toEqual({ kind: 'created', identityId: created.id });
    expect(stored('library.onboarding-creation')).toBeNull();
  });

  it('passes a failed bootstrap through and leaves the marker for the next attempt', async () => {
    // The backend cannot be reached: the bootstrap itself fails.
    const refused = createOnboardingActions({
      preferences: device.preferences,
      identity: { ...identity, bootstrap: () => Promise.reject(new Error('offline')), getStoredIdentity: () => identity.getStoredIdentity(),
        hasSession: () => identity.hasSession(), restoreCompletedMobileIdentity: () => identity.restoreCompletedMobileIdentity() },
      trackAnalytics: () => undefined,
    });
    await expect(refused.createLibrary()).rejects.toThrow('offline');
    expect(stored('library.onboarding-creation')).toBe('pending');
    // With nothing created, the marker alone does not make a library.
    expect(await actions.loadNewLibraryIdentity()).toBeNull();
  });

  it('creates one library when started twice at once', async () => {
    const before = await bootstrapCalls();
    const [first, second] = await Promise.all([actions.createLibrary(), actions.createLibrary()]);
    expect(second.id).toBe(first.id);
    expect(await bootstrapCalls()).toBe(before + 1);
  });
});

describe('finishLibraryCreation', () => {
  it('refuses an identity that is no longer the stored one with "session_changed", changing nothing', async () => {
    const created = await actions.createLibrary();
    device.preferences.entries.set('library.onboarding-creation', 'pending');
    const other: LibraryIdentity = { ...created, id: 'another-library' };
    const before = new Map(device.preferences.entries);

    await expect(actions.finishLibraryCreation(other)).rejects.toThrow('session_changed');
    expect(device.preferences.entries).toEqual(before);
  });
});

describe('loadNewLibraryIdentity', () => {
  type Setup = (created: LibraryIdentity) => void;
  const pending: Setup = () => device.preferences.entries.set('library.onboarding-creation', 'pending');
  const noResult: Setup = () => device.preferences.entries.delete('library.onboarding-result');
  it.each<[string, Setup[], boolean]>([
    ['a recorded result of the stored identity', [], true],
    ['a result of another identity', [() => device.preferences.entries.set('library.onboarding-result', JSON.stringify({ kind: 'created', identityId: 'other' }))], false],
    ['a result of another kind', [() => device.preferences.entries.set('library.onboarding-result', '{"kind":"restored","identityId":"x"}'), pending], true],
    ['a result that is not JSON, without marker', [() => device.preferences.entries.set('library.onboarding-result', '{')], false],
    ['no result and no marker', [noResult], false],
    ['the marker with a provisional identity and its session', [noResult, pending], true],
    ['the marker with an active identity', [noResult, pending, () => rewriteSession((session) => { session.identity.status = 'active'; })], false],
    ['the marker with the administrator identity', [noResult, pending, () => rewriteSession((session) => { session.identity.role = 'admin'; })], false],
    ['the marker without a session', [noResult, pending, () => device.credentials.entries.delete('identity.session')], false],
  ])('%s', async (_, setups, found) => {
    const created = await actions.createLibrary();
    for (const setup of setups) setup(created);
    const answer = await actions.loadNewLibraryIdentity();
    expect(answer === null ? null : answer.id).toBe(found ? created.id : null);
  });

  it('finds nothing on a fresh device, even with the marker', async () => {
    device.preferences.entries.set('library.onboarding-creation', 'pending');
    expect(await actions.loadNewLibraryIdentity()).toBeNull();
  });
});

describe('completeOnboarding', () => {
  it('marks onboarding complete, clears every step key, reports once and opens the stored path', async () => {
    await actions.createLibrary();
    device.preferences.entries.set('library.onboarding-return-to', '/book/b-1');
    device.preferences.entries.set('library.onboarding-intent', 'restore');
    device.preferences.entries.set('library.onboarding-creation', 'pending');

    expect(await actions.completeOnboarding()).toBe('/book/b-1');
    expect(stored('library.onboarding-complete')).toBe('true');
    for (const key of ['library.onboarding-result', 'library.onboarding-creation', 'library.onboarding-intent', 'library.onboarding-return-to']) {
      expect(stored(key)).toBeNull();
    }
    expect(events).toEqual(['onboarding_complete']);
    expect(await actions.hasCompletedOnboarding()).toBe(true);
  });

  it.each([[null, '/library'], ['//evil.example/x', '/library'], ['/share/abc', '/library']])('opens the library for the stored path %s', async (path, opened) => {
    if (path !== null) device.preferences.entries.set('library.onboarding-return-to', path);
    expect(await actions.completeOnboarding()).toBe(opened);
  });

  it('fails without reporting when the flag cannot be written', async () => {
    failing.add('library.onboarding-complete');
    await expect(actions.completeOnboarding()).rejects.toThrow('storage refused');
    expect(events).toEqual([]);
  });
});

describe('hasCompletedOnboarding and the recovery intent', () => {
  it.each<[string, Record<string, string>, boolean, boolean]>([
    ['finished with an identity', { 'library.onboarding-complete': 'true' }, true, true],
    ['finished but without any identity', { 'library.onboarding-complete': 'true' }, false, false],
    ['finished while a creation is pending', { 'library.onboarding-complete': 'true', 'library.onboarding-creation': 'pending' }, true, false],
    ['finished while a recovery is pending', { 'library.onboarding-complete': 'true', 'library.onboarding-intent': 'restore' }, true, false],
    ['never finished', {}, true, false],
    ['a flag that is not "true"', { 'library.onboarding-complete': 'yes' }, true, false],
  ])('%s', async (_, entries, withIdentity, completed) => {
    if (withIdentity) device.preferences.entries.set('identity.current', JSON.stringify({ id: 'lib-1', status: 'active', displayUid: '12345678' }));
    for (const [key, value] of Object.entries(entries)) device.preferences.entries.set(key, value);
    expect(await actions.hasCompletedOnboarding()).toBe(completed);
  });

  it('keeps the recovery choice until it is dropped', async () => {
    expect([await actions.hasPendingLibraryRecovery(), await actions.loadRecoveryIntent()]).toEqual([false, null]);
    await actions.beginLibraryRecovery();
    expect([await actions.hasPendingLibraryRecovery(), await actions.loadRecoveryIntent()]).toEqual([true, 'restore']);
    expect(await actions.cancelUnverifiedLibraryRecovery()).toBe(true);
    expect([await actions.hasPendingLibraryRecovery(), await actions.loadRecoveryIntent()]).toEqual([false, null]);
  });
});

describe('continueLocallyAfterFailedRecovery', () => {
  it('creates a library on a device without identity and opens its code screen', async () => {
    await actions.beginLibraryRecovery();
    expect(await actions.prepareExistingLibraryRecovery()).toBeNull();

    expect(await actions.continueLocallyAfterFailedRecovery()).toBe('/onboarding/result');
    const created = await actions.loadNewLibraryIdentity();
    expect(created).toMatchObject({ status: 'provisional' });
    expect(await actions.hasPendingLibraryRecovery()).toBe(false);
    expect(stored('library.onboarding-complete')).toBeNull();
  });

  it('opens the code screen even when recording the new library failed', async () => {
    await actions.beginLibraryRecovery();
    failing.add('library.onboarding-result');
    expect(await actions.continueLocallyAfterFailedRecovery()).toBe('/onboarding/result');
    failing.clear();
    expect(await actions.loadNewLibraryIdentity()).toMatchObject({ status: 'provisional' });
  });

  it('finishes onboarding on a device that already has its library', async () => {
    const created = await actions.createLibrary();
    await actions.beginLibraryRecovery();
    device.preferences.entries.set('library.onboarding-return-to', '/search');
    expect(await actions.prepareExistingLibraryRecovery()).toEqual(created);

    expect(await actions.continueLocallyAfterFailedRecovery()).toBe('/search');
    expect(await actions.hasCompletedOnboarding()).toBe(true);
    expect(events).toEqual(['onboarding_complete']);
  });
});
