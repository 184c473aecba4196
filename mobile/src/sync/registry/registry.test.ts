import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SqliteContentStore } from '@/content';
import type { DatabaseHandle } from '@/database';
import type { NodeConnection } from '@/database/nodeConnection';
import { baseI18nInitialization, i18n } from '@/i18n';
import type { StringStore } from '@/storage';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import { SyncError } from '../errors';
import { FULL_CLOUD_CAPABILITIES, NO_CLOUD_CAPABILITIES } from '../providerContract';
import { conflictIdSource } from '../reconcile';
import { SqliteLocalSyncStore } from '../store';
import { INITIAL_SYNC_SNAPSHOT, type SyncSnapshot } from '../syncStatus';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import { ACTIVE_PROVIDER_KEY, type SyncBackendDescriptor } from './backendDescriptor';
import { CloudSyncService, connectionFailureMessage } from './CloudSyncService';
import { type SyncBackendEnvironment, createMobileSyncBackend } from './createMobileSyncBackend';
import { durableCloudSelection } from './durableCloudSelection';
import { initializeStoredLibraryBackend } from './initializeStoredLibraryBackend';
import { MobileSyncBackendRegistry, createSyncBackendCatalog } from './MobileSyncBackendRegistry';
import { capabilitiesFor, googleDriveAvailability, iCloudAvailability, syncBackendEntries, unreachableCloudAdapter } from './syncBackendRegistry';
import { type AppConfiguration, appConfiguration } from '@/api';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const IDENTITY = { id: '11111111-1111-4111-8111-111111111111' };

function memoryPreferences(initial: Record<string, string> = {}): StringStore & { values: Map<string, string> } {
  const values = new Map(Object.entries(initial));
  return {
    values,
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => void values.set(key, value),
    remove: async (key) => void values.delete(key),
  };
}

let connections: NodeConnection[] = [];
afterEach(() => {
  for (const connection of connections) connection.close();
  connections = [];
});

async function database(): Promise<DatabaseHandle> {
  const opened = await openMemoryDatabase();
  connections.push(opened.connection);
  return opened.database;
}

function environment(handle: DatabaseHandle, more: Partial<SyncBackendEnvironment> = {}): SyncBackendEnvironment {
  return {
    getStoredIdentity: async () => IDENTITY,
    openSyncStore: async (key) => new SqliteLocalSyncStore(handle, key),
    createContentStore: async (key, deviceId) => new SqliteContentStore(handle, key, deviceId),
    openDatabase: async () => handle,
    reportFailure: () => {},
    ...more,
  };
}

const descriptor = (kind: 'google-drive' | 'icloud', available: boolean): SyncBackendDescriptor => ({
  kind,
  icon: kind,
  displayName: kind === 'icloud' ? 'Apple iCloud' : 'Google Drive',
  availability: available ? { available: true } : { available: false, reason: 'missing-configuration' },
  capabilities: available ? FULL_CLOUD_CAPABILITIES : NO_CLOUD_CAPABILITIES,
});

describe('durableCloudSelection', () => {
  it('keeps the active provider in the database once chosen; other keys stay in the preferences', async () => {
    const handle = await database();
    const preferences = memoryPreferences({ [ACTIVE_PROVIDER_KEY]: 'google-drive' });
    const selection = durableCloudSelection(preferences, async () => handle);
    expect(await selection.get(ACTIVE_PROVIDER_KEY)).toBe('google-drive');

    await selection.set(ACTIVE_PROVIDER_KEY, 'icloud');
    expect(await handle.getAllAsync('SELECT id, provider FROM cloud_selection')).toEqual([{ id: 1, provider: 'icloud' }]);
    expect(preferences.values.get(ACTIVE_PROVIDER_KEY)).toBe('google-drive');
    expect(await selection.get(ACTIVE_PROVIDER_KEY)).toBe('icloud');

    await selection.set('sync.device-id', 'device-1');
    expect(preferences.values.get('sync.device-id')).toBe('device-1');

    await selection.remove(ACTIVE_PROVIDER_KEY);
    expect(await selection.get(ACTIVE_PROVIDER_KEY)).toBeNull();
    expect(await handle.getFirstAsync("SELECT name FROM sqlite_master WHERE name = 'cloud_selection'")).toBeUndefined();
  });
});

describe('the registry', () => {
  async function registryOver(entries: SyncBackendDescriptor[], preferences = memoryPreferences()) {
    const handle = await database();
    const registry = createSyncBackendCatalog(
      entries.map((entry) => ({ descriptor: entry, adapter: unreachableCloudAdapter(entry.displayName) })),
      preferences,
      conflictIdSource,
      environment(handle),
    );
    return { registry, preferences, environment: environment(handle) };
  }

  it('defaults to the first available backend, else the first one', async () => {
    const both = await registryOver([descriptor('google-drive', false), descriptor('icloud', true)]);
    expect((await both.registry.getActive()).kind).toBe('icloud');
    const none = await registryOver([descriptor('google-drive', false), descriptor('icloud', false)]);
    expect((await none.registry.getActive()).kind).toBe('google-drive');
    expect(() => createSyncBackendCatalog([], memoryPreferences(), conflictIdSource, both.environment)).toThrow('At least one cloud provider must be registered');
  });

  it('replaces an unknown stored choice by the default, and writes nothing when the active kind is chosen again', async () => {
    const { registry, preferences } = await registryOver(
      [descriptor('google-drive', false), descriptor('icloud', true)],
      memoryPreferences({ [ACTIVE_PROVIDER_KEY]: 'dropbox' }),
    );
    expect((await registry.getActive()).kind).toBe('icloud');
    expect(preferences.values.get(ACTIVE_PROVIDER_KEY)).toBe('icloud');
    const set = vi.spyOn(preferences, 'set');
    expect((await registry.select('icloud')).kind).toBe('icloud');
    expect(set).not.toHaveBeenCalled();
    expect((await registry.select('google-drive')).kind).toBe('google-drive');
    expect(preferences.values.get(ACTIVE_PROVIDER_KEY)).toBe('google-drive');
    await expect(registry.select('dropbox' as 'icloud')).rejects.toThrow('Sync provider is not available: dropbox');
    expect(registry.list().map((backend) => backend.kind)).toEqual(['google-drive', 'icloud']);
  });

  it('refuses a default that is not registered', () => {
    expect(() => new MobileSyncBackendRegistry([], memoryPreferences(), 'icloud')).toThrow('The default sync provider is not registered');
  });
});

describe('availability', () => {
  it.each<[string, { webClientId?: string; desktopClientId?: string; driveApiUrl?: string }, boolean, boolean]>([
    ['no client id', {}, true, false],
    ['a web client id', { webClientId: 'web' }, false, true],
    ['a desktop client id inside the shell', { desktopClientId: 'desktop' }, true, true],
    ['a desktop client id in a browser', { desktopClientId: 'desktop' }, false, false],
    ['a Drive stand-in inside the shell', { driveApiUrl: 'https://127.0.0.1:3001' }, true, true],
    ['a Drive stand-in in a browser', { driveApiUrl: 'https://127.0.0.1:3001' }, false, false],
  ])('Google Drive with %s', (_name, settings, insideShell, available) => {
    const availability = googleDriveAvailability(settings, insideShell);
    expect(availability).toEqual(available ? { available: true } : { available: false, reason: 'missing-configuration' });
    expect(capabilitiesFor(availability, FULL_CLOUD_CAPABILITIES)).toBe(available ? FULL_CLOUD_CAPABILITIES : NO_CLOUD_CAPABILITIES);
  });

  it.each<[string, boolean, unknown]>([
    ['iCloud.com.holbek.tavrin', true, { available: true }],
    ['', true, { available: false, reason: 'missing-configuration' }],
    ['iCloud.com.holbek.tavrin', false, { available: false, reason: 'unsupported-platform' }],
  ])('iCloud with container %j inside the Mac shell %s', (container, insideMacShell, expected) => {
    expect(iCloudAvailability(container, insideMacShell)).toEqual(expected);
  });

  it.each<[string, AppConfiguration, unknown]>([
    ['the application\'s configuration', appConfiguration, { available: true }],
    ['a configuration without a container', { extra: {} }, { available: false, reason: 'missing-configuration' }],
    ['a blank container', { extra: { iCloudContainerIdentifier: '  ' } }, { available: false, reason: 'missing-configuration' }],
  ])('the catalogue\'s iCloud takes its container from %s', (_name, configuration, expected) => {
    const icloud = syncBackendEntries(configuration, true).find((entry) => entry.descriptor.kind === 'icloud')!;
    expect(icloud.descriptor.availability).toEqual(expected);
    expect(icloud.descriptor.capabilities.documents).toBe((expected as { available: boolean }).available);
  });
});

describe('connecting through the service', () => {
  async function backendOver(provider: MemoryCloudProvider, more: Partial<SyncBackendEnvironment> = {}) {
    const handle = await database();
    return createMobileSyncBackend(
      { descriptor: descriptor('icloud', true), adapter: provider, preferences: memoryPreferences(), ids: conflictIdSource },
      environment(handle, more),
    );
  }

  it('reuses a healthy connection, connects interactively when forced, and tracks only new connections', async () => {
    const provider = new MemoryCloudProvider(new MemoryCloud(), { accountId: 'apple-1' });
    const backend = await backendOver(provider);
    const track = vi.fn();
    const service = new CloudSyncService(new MobileSyncBackendRegistry([backend], memoryPreferences(), 'icloud'), track);
    const connect = vi.spyOn(backend.controller, 'connect');
    const first = await service.connect(backend);
    expect(first.accountId).toBe('apple-1');
    expect(connect).toHaveBeenCalledTimes(1);
    await service.connect(backend);
    expect(connect).toHaveBeenCalledTimes(1);
    await service.connect(backend, { forceAuthentication: true });
    expect(connect).toHaveBeenCalledTimes(2);
    expect(track.mock.calls).toEqual([['sync_connected', { provider: 'icloud' }], ['sync_connected', { provider: 'icloud' }]]);
  });

  it('fails with the connection failure text when the connection does not come up', async () => {
    const provider = new MemoryCloudProvider(new MemoryCloud());
    provider.connect = async () => {
      throw new SyncError('permission-revoked', 'No access');
    };
    const backend = await backendOver(provider);
    await provider.disconnect();
    const service = new CloudSyncService(new MobileSyncBackendRegistry([backend], memoryPreferences(), 'icloud'), () => {});
    await expect(service.connect(backend)).rejects.toThrow('Google Drive permission is missing. Disconnect, grant access, and reconnect.');
  });

  it('reads the cloud\'s whole library with the pictures its records name, reporting each step', async () => {
    const cloud = new MemoryCloud();
    const elsewhere = await backendOver(new MemoryCloudProvider(cloud));
    await elsewhere.controller.connect();
    const content = (await elsewhere.getContentStore()) as SqliteContentStore;
    const cover = await content.saveAttachment(new Uint8Array([4, 5, 6]), 'image/png');
    await content.saveBook({ id: 'b1', title: 'Harbour', coverAttachmentId: cover.contentHash, createdAt: '2026-03-01T00:00:00.000Z', updatedAt: '2026-03-01T00:00:00.000Z' });
    await elsewhere.controller.sync();

    const backend = await backendOver(new MemoryCloudProvider(cloud));
    const steps: unknown[] = [];
    const snapshot = await backend.readDriveSnapshot((step) => steps.push(step));
    expect(snapshot.records.map((change) => change.entity.entityId).sort()).toEqual([cover.contentHash, 'b1'].sort());
    expect(snapshot.blobs.map((blob) => blob.contentHash)).toEqual([cover.contentHash]);
    expect(steps).toEqual([{ phase: 'records' }, { phase: 'attachments', completed: 0, total: 1 }, { phase: 'attachments', completed: 1, total: 1 }]);
  });

  it('reports failed passes as operational failures', async () => {
    const provider = new MemoryCloudProvider(new MemoryCloud());
    const reportFailure = vi.fn();
    const backend = await backendOver(provider, { reportFailure });
    provider.failNext('pull', new SyncError('object-too-large', 'Too big'));
    await backend.controller.sync();
    expect(reportFailure).toHaveBeenCalledWith('sync', 'synchronize', expect.objectContaining({ code: 'object-too-large' }));
  });

  it('opens its stores only for a stored library identity, with one device id made once', async () => {
    const handle = await database();
    const preferences = memoryPreferences();
    let stored: typeof IDENTITY | null = null;
    const backend = createMobileSyncBackend(
      { descriptor: descriptor('icloud', true), adapter: new MemoryCloudProvider(new MemoryCloud()), preferences, ids: conflictIdSource },
      environment(handle, { getStoredIdentity: async () => stored }),
    );
    await expect(backend.getContentStore()).rejects.toThrow('A local library identity is required before opening content');
    stored = IDENTITY;
    await backend.getContentStore();
    const deviceId = preferences.values.get('sync.device-id');
    expect(deviceId).toMatch(/^[0-9a-f-]{36}$/);
    await backend.getContentStore();
    expect(preferences.values.get('sync.device-id')).toBe(deviceId);
  });

  it.each<[string, SyncSnapshot, string]>([
    ['a failure with its own text', { ...INITIAL_SYNC_SNAPSHOT, status: { kind: 'failed', code: 'quota-exceeded', retryable: false } }, 'Your Google Drive storage is full.'],
    ['an action without its own text', { ...INITIAL_SYNC_SNAPSHOT, status: { kind: 'action-required', code: 'corrupt-remote-data', pendingItems: 0 } },
      'Check the Apple iCloud connection and permissions.'],
    ['offline', { ...INITIAL_SYNC_SNAPSHOT, status: { kind: 'offline', pendingItems: 0 } }, 'Connect to the internet before syncing.'],
    ['anything else', INITIAL_SYNC_SNAPSHOT, 'Could not connect to Apple iCloud.'],
  ])('connectionFailureMessage for %s', (_name, snapshot, text) => {
    expect(connectionFailureMessage(snapshot, 'Apple iCloud')).toBe(text);
  });
});

describe('initializeStoredLibraryBackend', () => {
  async function libraryWithExpiredTrash() {
    const handle = await database();
    const content = new SqliteContentStore(handle, 'library:x', 'device-a');
    await content.saveBook({ id: 'b1', title: 'Book', createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z' });
    await content.saveDocument({
      id: 'd1', bookId: 'b1', title: 'Gone', body: 'x', imageAttachmentIds: [], createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z',
    });
    await content.deleteDocument('d1', '2025-01-02T00:00:00.000Z', 30);
    const initialize = vi.fn(async () => INITIAL_SYNC_SNAPSHOT);
    const backend = (available: boolean) => ({
      availability: available ? { available: true as const } : { available: false as const, reason: 'missing-configuration' as const },
      getContentStore: async () => content,
      controller: { initialize } as never,
    });
    const trashed = async () => (await content.listTrash()).map((item) => item.id);
    return { backend, initialize, trashed };
  }

  it('expires the trash of a library that syncs nowhere, without touching the controller', async () => {
    const { backend, initialize, trashed } = await libraryWithExpiredTrash();
    expect(await trashed()).toEqual(['d1']);
    await initializeStoredLibraryBackend(backend(false), async () => IDENTITY, () => new Date('2026-03-01T00:00:00.000Z'));
    expect(await trashed()).toEqual([]);
    expect(initialize).not.toHaveBeenCalled();
  });

  it('initialises an available backend, and does nothing without a library identity', async () => {
    const { backend, initialize, trashed } = await libraryWithExpiredTrash();
    await initializeStoredLibraryBackend(backend(true), async () => null);
    expect(await trashed()).toEqual(['d1']);
    expect(initialize).not.toHaveBeenCalled();
    await initializeStoredLibraryBackend(backend(true), async () => IDENTITY, () => new Date('2025-01-15T00:00:00.000Z'));
    expect(await trashed()).toEqual(['d1']);
    expect(initialize).toHaveBeenCalledOnce();
  });

  it('reads the connection at once and expires the trash only once the launch\'s upkeep may run, as of then', async () => {
    const { backend, initialize, trashed } = await libraryWithExpiredTrash();
    let allow: () => void = () => undefined;
    const upkeep = new Promise<void>((resolve) => {
      allow = resolve;
    });
    let now = new Date('2025-01-15T00:00:00.000Z');
    const started = initializeStoredLibraryBackend(backend(true), async () => IDENTITY, () => now, () => upkeep);
    await vi.waitFor(() => expect(initialize).toHaveBeenCalledOnce());
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(await trashed()).toEqual(['d1']);
    now = new Date('2026-03-01T00:00:00.000Z');
    allow();
    await started;
    expect(await trashed()).toEqual([]);
  });
});
