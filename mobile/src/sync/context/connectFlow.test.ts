// The connect flow of the sync context over real stores: the first connection to a cloud account
// asks before merging and imports, a known account commits the session alone, a refusal changes
// nothing, and a connection that restores another library keeps both libraries.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SqliteContentStore } from '@/content';
import type { NodeConnection } from '@/database/nodeConnection';
import { baseI18nInitialization, i18n } from '@/i18n';
import type { StringStore } from '@/storage';
import { sha256Hex } from '@/storage/randomness';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import { importDriveSnapshot, isDriveAccepted } from '../import';
import { conflictIdSource } from '../reconcile';
import { CloudSyncService } from '../registry/CloudSyncService';
import { createSyncBackendCatalog } from '../registry/MobileSyncBackendRegistry';
import type { SyncRuntime } from '../registry/syncRuntime';
import { unreachableCloudAdapter } from '../registry/syncBackendRegistry';
import { SqliteLocalSyncStore } from '../store';
import { bookEntity } from '../store/testing';
import { CloudMergeCancelledError, SyncSession } from './SyncSession';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const LIBRARY = '11111111-1111-4111-8111-111111111111';
const OTHER_LIBRARY = '22222222-2222-4222-8222-222222222222';
let connections: NodeConnection[] = [];
afterEach(() => {
  for (const connection of connections) connection.close();
  connections = [];
});

function preferences(): StringStore {
  const values = new Map<string, string>();
  return { get: async (key) => values.get(key) ?? null, set: async (key, value) => void values.set(key, value), remove: async (key) => void values.delete(key) };
}

// A library of `LIBRARY` with one local book, and a cloud holding one book of its own; the runtime's
// connection preparation targets `targetId` and commits through the real import.
async function world(targetId = LIBRARY, start = true) {
  const { connection, database } = await openMemoryDatabase();
  connections.push(connection);
  const cloud = new MemoryCloud();
  cloud.store(await bookEntity('cloud-book', { deviceId: 'other-device' }), undefined);
  // The library's recovery record, as the connection that first bound the account wrote it.
  cloud.recovery = { version: 1, userId: LIBRARY, displayUid: '12345678', libraryId: LIBRARY, provider: 'icloud', recoverySecret: 'a'.repeat(64), createdAt: '2026-01-01T00:00:00.000Z' };
  const adapter = new MemoryCloudProvider(cloud, { accountId: '_acct' });
  let identity = { id: LIBRARY };
  const registry = createSyncBackendCatalog(
    [
      { descriptor: { kind: 'google-drive', icon: 'google-drive', displayName: 'Google Drive', availability: { available: false, reason: 'unsupported-platform' }, capabilities: { documents: false, attachments: false, recovery: false, authenticationRefresh: false } }, adapter: unreachableCloudAdapter('Google Drive') },
      { descriptor: { kind: 'icloud', icon: 'icloud', displayName: 'Apple iCloud', availability: { available: true }, capabilities: { documents: true, attachments: true, recovery: true, authenticationRefresh: false } }, adapter },
    ],
    preferences(),
    conflictIdSource,
    {
      getStoredIdentity: async () => identity,
      openSyncStore: async (key) => new SqliteLocalSyncStore(database, key),
      createContentStore: async (key, deviceId) => new SqliteContentStore(database, key, deviceId),
      openDatabase: async () => database,
      reportFailure: () => {},
    },
  );
  const service = new CloudSyncService(registry, () => {});
  const commits: { mode?: string }[] = [];
  const runtime: SyncRuntime = {
    requireFreshRecoveryAuthentication: false,
    prepareAccountConnection: async () => {},
    prepareConnection: async (kind, accountId) => ({
      identity: { id: targetId, displayUid: '12345678' },
      initializedCloud: false,
      commit: async (snapshot, mode) => {
        commits.push(mode === undefined ? {} : { mode });
        if (snapshot !== undefined && mode !== undefined) {
          await importDriveSnapshot(database, `library:${targetId}`, kind, accountId, snapshot as never, mode);
        }
        identity = { id: targetId };
      },
    }),
    isDriveAccepted: (kind, accountId) => isDriveAccepted(database, kind, accountId),
    listBackups: async () => [],
    restoreBackup: async () => {},
    getStoredIdentity: async () => identity,
  };
  const session = new SyncSession(service, runtime);
  if (start) await session.start();
  const content = await (await service.select('icloud')).getContentStore();
  await content.saveBook({ id: 'local-book', title: 'Local', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
  const bookIds = async () => (await database.getAllAsync<{ id: string }>('SELECT id FROM books ORDER BY id')).map((row) => row.id);
  return { session, adapter, cloud, commits, bookIds, database };
}

describe('connecting a cloud', () => {
  it('asks before merging a cloud account the library never accepted, and later connects it without importing', async () => {
    const { session, commits, bookIds } = await world();
    const confirmMerge = vi.fn(async () => true);
    const phases: string[] = [];
    await expect(session.connect({ provider: 'icloud', confirmMerge, onReadyForEditing: (phase) => phases.push(phase) })).resolves.toBe(true);
    expect(confirmMerge).toHaveBeenCalledWith({ accountId: '_acct', displayUid: '12345678', hasRemoteContent: true });
    expect(commits).toEqual([{ mode: 'merge-local' }]);
    expect(await bookIds()).toEqual(['cloud-book', 'local-book']);
    expect(phases[0]).toBe('import-decision');
    expect(session.isConnected()).toBe(true);

    await session.connect({ provider: 'icloud', confirmMerge });
    expect(confirmMerge).toHaveBeenCalledTimes(1);
    expect(commits).toEqual([{ mode: 'merge-local' }, {}]);
  });

  it('leaves the library unchanged and the cloud disconnected when the merge is refused', async () => {
    const { session, commits, bookIds } = await world();
    await expect(session.connect({ provider: 'icloud', confirmMerge: async () => false })).rejects.toBeInstanceOf(CloudMergeCancelledError);
    expect(commits).toEqual([]);
    expect(await bookIds()).toEqual(['local-book']);
    expect(session.isConnected()).toBe(false);
  });

  it('imports in mode "keep-all" when the connection restores another library', async () => {
    const { session, commits } = await world(OTHER_LIBRARY);
    await session.connect({ provider: 'icloud', importExistingLibrary: true });
    expect(commits).toEqual([{ mode: 'keep-all' }]);
  });
});

describe('leaving a cloud', () => {
  it('brings the pictures this device lacks from the cloud it connects, also before the session knows its active cloud', async () => {
    // Asked to connect before its start has chosen an active backend, so no switch is prepared first.
    const { session, cloud, database } = await world(LIBRARY, false);
    const bytes = new Uint8Array([7, 8, 9]);
    const hash = await sha256Hex(bytes);
    // The book's cover came from a cloud whose pictures this device never downloaded; the new cloud holds it.
    await database.runAsync(
      "INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending) VALUES (?, 'image/png', 3, NULL, '2026-01-01T00:00:00.000Z', 0)", [hash],
    );
    await database.runAsync('UPDATE books SET cover_attachment_id = ? WHERE id = ?', [hash, 'local-book']);
    cloud.blobs.set(hash, { contentHash: hash, mimeType: 'image/png', byteSize: 3, bytes });
    await expect(session.connect({ provider: 'icloud', confirmMerge: async () => true })).resolves.toBe(true);
    const content = await session.activeBackend()!.getContentStore();
    expect(await content.getAttachmentContent(hash)).toEqual({ bytes, mimeType: 'image/png' });
  });

  it('needs the images that exist only there, and answers offline and unsynced changes as blocked switches', async () => {
    const { LibrarySwitchBlockedError, CloudSwitchNeedsSourceError, flushBeforeLibrarySwitch, prepareCloudSwitch } = await import('../registry/cloudSwitch');
    const { session, database } = await world();
    const backend = session.activeBackend()!;
    const hash = 'cd'.repeat(32);
    await database.runAsync(
      "INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending) VALUES (?, 'image/png', 3, NULL, '2026-01-01T00:00:00.000Z', 0)", [hash],
    );
    await database.runAsync('UPDATE books SET cover_attachment_id = ? WHERE id = ?', [hash, 'local-book']);
    // Connected, the cloud is asked for the bytes; it lacks them too.
    await expect(prepareCloudSwitch(backend, true, false)).rejects.toMatchObject({
      code: 'corrupt-remote-data', message: 'A source cloud attachment is missing; the cloud switch was cancelled',
    });
    // The disconnect goes on regardless; left disconnected, the switch names the cloud to reconnect.
    await session.disconnect();
    await expect(prepareCloudSwitch(backend, true, false)).rejects.toBeInstanceOf(CloudSwitchNeedsSourceError);
    await expect(prepareCloudSwitch(backend, true, false)).rejects.toMatchObject({ providerName: 'Apple iCloud' });

    const idle = backend.controller.getSnapshot();
    await expect(flushBeforeLibrarySwitch({ online: false, flush: async () => idle })).rejects.toMatchObject({ reason: 'offline' });
    await expect(flushBeforeLibrarySwitch({ online: true, flush: async () => ({ ...idle, status: { kind: 'failed', code: 'network-unavailable', retryable: true } }) }))
      .rejects.toThrow(new LibrarySwitchBlockedError('unsynced-changes'));
  });
});
