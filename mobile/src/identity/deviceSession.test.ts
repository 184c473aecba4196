// Reading and repairing the stored values, and refusing broken switch records; no backend needed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createDeviceSession, type DeviceSession } from './deviceSession';
import { memoryStore, openTestDatabase, testEnvironment, type TestDevice } from './identityTestKit';

let directory: string;
let device: TestDevice;
let store: DeviceSession;

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), 'tavrin-identity-'));
  device = { preferences: memoryStore(), credentials: memoryStore(), persistent: memoryStore(), database: openTestDatabase(join(directory, 'tavrin.db')) };
  store = createDeviceSession(testEnvironment(device));
});
afterEach(() => {
  device.database.close();
  rmSync(directory, { recursive: true, force: true });
});

const identity = { id: 'identity-1', status: 'active', displayUid: '12345678', plan: 'kept' };
const session = { identity, accessToken: 'a', refreshToken: 'r', expiresAt: '2030-01-01T00:00:00.000Z', scope: 'kept' };

describe('stored values', () => {
  it.each([
    { name: 'text that is not JSON', text: '{oops' },
    { name: 'a session without tokens', text: JSON.stringify({ identity }) },
    { name: 'a session whose identity has no id', text: JSON.stringify({ ...session, identity: { status: 'active' } }) },
  ])('removes $name when read', async ({ text }) => {
    device.credentials.entries.set('identity.session', text);
    expect(await store.loadDeviceSession()).toBeNull();
    expect(device.credentials.entries.has('identity.session')).toBe(false);
  });

  it('gives a session without generation a new one and writes it back, keeping unknown fields', async () => {
    device.credentials.entries.set('identity.session', JSON.stringify(session));
    const loaded = await store.loadDeviceSession();
    expect(loaded).toMatchObject({ ...session, generation: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    expect(JSON.parse(device.credentials.entries.get('identity.session')!)).toEqual(loaded);
    expect((await store.loadDeviceSession())!.generation).toBe(loaded!.generation);
  });

  it('remembers the session identity, and removes an unreadable remembered one', async () => {
    device.preferences.entries.set('identity.current', 'not json');
    expect(await store.getStoredIdentity()).toBeNull();
    expect(device.preferences.entries.has('identity.current')).toBe(false);
    device.credentials.entries.set('identity.session', JSON.stringify({ ...session, generation: 'g' }));
    expect(await store.getStoredIdentity()).toEqual(identity);
    expect(JSON.parse(device.preferences.entries.get('identity.current')!)).toEqual(identity);
  });

  it('stores a session answer with the identity first and keeps the generation only for a refresh of the same identity', async () => {
    const answer = (id: string, token: string) => ({ data: { identity: { ...identity, id }, session: { ...session, identity: undefined, accessToken: token } } });
    await store.saveSession(answer('identity-1', 't1'));
    const first = (await store.loadDeviceSession())!;
    expect(Object.keys(JSON.parse(device.credentials.entries.get('identity.session')!))[0]).toBe('identity');
    await store.saveSession(answer('identity-1', 't2'), 't1');
    expect((await store.loadDeviceSession())!.generation).toBe(first.generation);
    await store.saveSession(answer('identity-2', 't3'), 't2');
    expect((await store.loadDeviceSession())!.generation).not.toBe(first.generation);
    await expect(store.saveSession(answer('identity-2', 't4'), null)).rejects.toThrow('session_changed');
    await expect(store.saveSession({ data: { identity } })).rejects.toThrow('without a valid session');
    expect((await store.loadDeviceSession())!.accessToken).toBe('t3');
  });

  it('creates the device id and idempotency keys once and keeps them', async () => {
    const id = await store.deviceId();
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await store.deviceId()).toBe(id);
    expect(await store.idempotencyKey('identity.bootstrap-request')).toBe(await store.idempotencyKey('identity.bootstrap-request'));
  });
});

describe('broken switch records', () => {
  const target = JSON.stringify({ ...session, generation: 'g' });
  const hint = (fields: Record<string, unknown>) => JSON.stringify({ version: 1, id: 'switch-1', source: null, target: identity, ...fields });
  const journal = (fields: Record<string, unknown>) => JSON.stringify({ version: 1, id: 'switch-1', source: null, target, ...fields });

  it.each([
    { name: 'a journal of another version', journal: journal({ version: 2 }), message: 'invalid_identity_transition' },
    { name: 'a journal without a text target', journal: journal({ target: {} }), message: 'invalid_identity_transition' },
    { name: 'a journal with a non-text source', journal: journal({ source: 3 }), message: 'invalid_identity_transition' },
    { name: 'a hint of another switch', journal: journal({}), hint: hint({ id: 'switch-2' }), message: 'invalid_identity_transition' },
    { name: 'a hint without a target id', hint: hint({ target: { status: 'active' } }), message: 'invalid_identity_transition' },
    { name: 'a hint without an id', hint: hint({ id: undefined }), message: 'invalid_identity_transition' },
    { name: 'a source session without identity id', journal: journal({ source: JSON.stringify({ identity: {} }) }), message: 'invalid_identity_transition_session' },
  ])('refuses $name and keeps it for inspection', async ({ journal: journalText, hint: hintText, message }) => {
    if (journalText) device.credentials.entries.set('identity.pending-transition', journalText);
    if (hintText) device.preferences.entries.set('identity.pending-transition-hint', hintText);
    await expect(store.loadDeviceSession()).rejects.toThrow(new RegExp(`^${message}$`));
    expect(device.credentials.entries.get('identity.pending-transition')).toBe(journalText);
  });

  it('settles a journal without source or source identity to no identity at all', async () => {
    device.credentials.entries.set('identity.session', target);
    device.preferences.entries.set('identity.current', JSON.stringify(identity));
    device.credentials.entries.set('identity.pending-transition', journal({}));
    expect(await store.getStoredIdentity()).toBeNull();
    expect([...device.credentials.entries.keys(), ...device.preferences.entries.keys()]).toEqual([]);
  });
});
