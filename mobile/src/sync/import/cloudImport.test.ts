// Cloud import and local backups on a real SQLite library: keep-all beside, merge with local winning,
// restore of the backup taken before, bounded backups, and the failures that change nothing.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { SYNC_KINDS, type SyncEntity } from '../store/syncEntity';
import { REPLICA, bookEntity, documentFields, envelope, useStoreFixture } from '../store/testing';
import type { RemoteChange } from '../providerContract';
import { isDriveAccepted } from './acceptedDrives';
import { importDriveSnapshot } from './importDriveSnapshot';
import { KEPT_BACKUPS_PER_LIBRARY, restoreLibraryBackup } from './libraryBackups';
import { mergeLibraryLocally, uniqueImportedTitle } from './mergeLibrary';

const fixture = useStoreFixture();
const remote = (entity: SyncEntity, providerVersion = `v-${entity.entityId}`): RemoteChange => ({ entity, providerVersion });
const titles = async (database: ReturnType<typeof fixture>['database']) =>
  (await database.getAllAsync<{ title: string }>('SELECT title FROM books ORDER BY title')).map((row) => row.title);
const backupCount = async (database: ReturnType<typeof fixture>['database']) =>
  (await database.getFirstAsync<{ n: number }>('SELECT COUNT(*) AS n FROM library_backups'))!.n;

describe('cloud import', () => {
  it('keeps the local library beside the imported one and restores the backup taken before', async () => {
    const { database, store } = fixture();
    await store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'b1', { title: 'Novel', description: '' })));
    await store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'b2', { title: 'Novel', description: 'second' })));
    const cloudBook = await envelope(SYNC_KINDS.book, 'b1', { title: 'Novel', description: 'from the cloud' }, { deviceId: 'device-a' });
    const backupId = await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [remote(cloudBook, 'cloud-1')], blobs: [], cursor: 'c1' }, 'keep-all');

    expect(await titles(database)).toEqual(['Novel', 'Novel (1)', 'Novel (2)']);
    const cloudRow = await database.getFirstAsync<{ description: string }>('SELECT description FROM books WHERE id = ?', ['b1']);
    expect(cloudRow?.description).toBe('from the cloud');
    // The local books wait for the next sync as new entities; the cloud's one is acknowledged.
    const pending = await database.getAllAsync<{ entity_id: string }>('SELECT entity_id FROM sync_records WHERE replica_key = ? AND pending = 1', [REPLICA]);
    expect(pending).toHaveLength(2);
    expect(pending.map((row) => row.entity_id)).not.toContain('b1');
    expect(await store.getCursor()).toBe('c1');
    expect(await isDriveAccepted(database, 'icloud', '_acct')).toBe(true);

    await restoreLibraryBackup(database, backupId, REPLICA);
    expect(await titles(database)).toEqual(['Novel', 'Novel']);
    expect(await isDriveAccepted(database, 'icloud', '_acct')).toBe(false);
    // The imported library was itself backed up before the restore replaced it.
    expect(await backupCount(database)).toBe(2);
  });

  it('merges preferring the local edit, takes identical entities from the cloud, and deletes documents of a locally deleted book', async () => {
    const { database, store } = fixture();
    const same = await bookEntity('same');
    await store.applyRemote(remote(same));
    await store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'edited', { title: 'Local title', description: '' }, { revision: 3 })));
    await store.applyRemote(remote(await bookEntity('gone', { deletedAt: '2026-03-03T00:00:00.000Z' })));
    const cloud = [
      remote(same, 'cloud-same'),
      remote(await envelope(SYNC_KINDS.book, 'edited', { title: 'Cloud title', description: '' }, { revision: 5 }), 'cloud-edited'),
      remote(await bookEntity('gone'), 'cloud-gone'),
      remote(await envelope(SYNC_KINDS.document, 'doc-in-gone', documentFields('gone')), 'cloud-doc'),
    ];
    await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: cloud, blobs: [] }, 'merge-local');

    expect((await store.get('same'))).toMatchObject({ pending: false });
    const edited = await store.get('edited');
    expect(edited).toMatchObject({ pending: true, baseProviderVersion: 'cloud-edited', entity: { revision: 6 } });
    expect((edited?.entity.payload as { title: string }).title).toBe('Local title');
    const document = await store.get('doc-in-gone');
    expect(document).toMatchObject({ pending: true, baseProviderVersion: 'cloud-doc', entity: { deletedAt: '2026-03-03T00:00:00.000Z', revision: 2 } });
  });

  it('merging keeps every competing version of the cloud: the local one under its id, the others as conflict copies', async () => {
    const { database, store } = fixture();
    await store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'forked', { title: 'Local', description: '' }, { changeId: 'local' })));
    // Two devices wrote each book over the same version without seeing each other.
    const version = async (id: string, title: string, device: string) =>
      envelope(SYNC_KINDS.book, id, { title, description: '' }, { changeId: `${id}-${device}`, deviceId: device });
    const fork = async (id: string): Promise<RemoteChange[]> => [
      { entity: await version(id, 'First', 'a'), providerVersion: `${id}-v0` },
      { entity: await version(id, 'From A', 'a'), providerVersion: `${id}-va`, baseProviderVersion: `${id}-v0` },
      { entity: await version(id, 'From B', 'b'), providerVersion: `${id}-vb`, baseProviderVersion: `${id}-v0` },
    ];
    await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [...await fork('forked'), ...await fork('remote-only')], blobs: [], cursor: 'c9' }, 'merge-local');

    const title = async (id: string) => ((await store.get(id))?.entity.payload as { title?: string } | undefined)?.title;
    expect(await store.get('forked')).toMatchObject({ pending: true, baseProviderVersion: 'forked-va' });
    expect([await title('forked'), await title('conflict:forked%3Aforked-b')]).toEqual(['Local', 'From B']);
    expect(await store.get('remote-only')).toMatchObject({ pending: false, acknowledgedProviderVersion: 'remote-only-va' });
    expect([await title('remote-only'), await title('conflict:remote-only%3Aremote-only-b')]).toEqual(['From A', 'From B']);
    expect(await store.get('conflict:remote-only%3Aremote-only-b')).toMatchObject({ pending: true });
    expect(await titles(database)).toEqual(['From A', 'From B', 'From B', 'Local']);
    expect(await store.getCursor()).toBe('c9');
  });

  it('keeps beside the imported library a local record that has no payload', async () => {
    const { database, store } = fixture();
    await store.applyRemote(remote(await bookEntity('kept')));
    // A record of a kind this version only carries along, stored without a payload.
    const { payload: _none, ...bare } = await envelope('notes.marker/v1', 'marker', null, { contentHash: 'c0'.repeat(32) });
    await store.applyRemote(remote(bare as SyncEntity));
    await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [remote(await bookEntity('kept'), 'cloud-kept')], blobs: [] }, 'keep-all');
    expect(await titles(database)).toEqual(['Book kept', 'Book kept (1)']);
    const copies = await database.getAllAsync<{ entity_type: string; payload_json: string | null; content_hash: string; pending: number }>(
      "SELECT entity_type, payload_json, content_hash, pending FROM sync_records WHERE replica_key = ? AND entity_type = 'notes.marker/v1'", [REPLICA],
    );
    expect(copies).toEqual([{ entity_type: 'notes.marker/v1', payload_json: null, content_hash: 'c0'.repeat(32), pending: 1 }]);
  });

  it('keeps the newest backups of each library only', async () => {
    const { database } = fixture();
    await database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('CREATE TABLE IF NOT EXISTS library_backups (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, payload TEXT NOT NULL, library_key TEXT)');
      await transaction.runAsync("INSERT INTO library_backups VALUES ('other-library', '2020-01-01T00:00:00.000Z', '{}', 'library:other')");
    });
    for (let import_ = 0; import_ < KEPT_BACKUPS_PER_LIBRARY + 2; import_ += 1) {
      await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [], blobs: [] }, 'merge-local');
    }
    const rows = await database.getAllAsync<{ library_key: string; n: number }>('SELECT library_key, COUNT(*) AS n FROM library_backups GROUP BY library_key ORDER BY library_key');
    expect(rows).toEqual([{ library_key: 'library:other', n: 1 }, { library_key: REPLICA, n: KEPT_BACKUPS_PER_LIBRARY }]);
  });

  it('changes nothing when the cloud lacks a local image or a backup is unknown or damaged', async () => {
    const { database, store } = fixture();
    await importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [], blobs: [] }, 'merge-local');
    await store.applyRemote(remote(await bookEntity('b1')));
    await database.runAsync(
      "INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending) VALUES (?, 'image/png', 3, NULL, '2026-01-01T00:00:00.000Z', 0)",
      ['cd'.repeat(32)],
    );
    await database.runAsync('UPDATE books SET cover_attachment_id = ? WHERE id = ?', ['cd'.repeat(32), 'b1']);
    await expect(importDriveSnapshot(database, REPLICA, 'icloud', '_acct', { records: [], blobs: [] }, 'keep-all'))
      .rejects.toThrow('Download the original drive images before replacing this library');
    expect(await titles(database)).toEqual(['Book b1']);

    await expect(restoreLibraryBackup(database, 'missing', REPLICA)).rejects.toThrow('Library backup not found');
    await database.runAsync("INSERT INTO library_backups (id, created_at, payload, library_key) VALUES ('bad', '2026-01-01', ?, ?)", [
      JSON.stringify({ books: [{ id: 'x', 'title) VALUES (1); DROP TABLE books; --': 1 }] }), REPLICA,
    ]);
    await expect(restoreLibraryBackup(database, 'bad', REPLICA)).rejects.toThrow('Invalid library backup');
    expect(await titles(database)).toEqual(['Book b1']);
  });
});

describe('merge rules', () => {
  it('numbers a repeated title from 1 up', () => {
    const used = new Set(['Novel']);
    expect([uniqueImportedTitle('Novel', used), uniqueImportedTitle('Novel', used), uniqueImportedTitle('Poems', used)]).toEqual(['Novel (1)', 'Novel (2)', 'Poems']);
  });

  it('keeps every entity of both sides exactly once, local content winning', async () => {
    const entity = (id: string, hash: string): SyncEntity => ({
      schemaVersion: 1, entityId: id, entityType: SYNC_KINDS.book, revision: 1, changeId: `c-${id}-${hash}`, deviceId: 'd',
      createdAt: 't', updatedAt: 't', contentHash: hash, payload: { title: id },
    });
    const side = fc.uniqueArray(fc.record({ id: fc.constantFrom('a', 'b', 'c', 'd', 'e'), hash: fc.constantFrom('h1', 'h2') }), { selector: (item) => item.id });
    await fc.assert(fc.asyncProperty(side, side, async (localSide, remoteSide) => {
      let n = 0;
      const { records, pending } = await mergeLibraryLocally(
        localSide.map(({ id, hash }) => entity(id, hash)), remoteSide.map(({ id, hash }) => ({ entity: entity(id, hash), providerVersion: `v-${id}` })),
        () => `new-${(n += 1)}`, async (text) => text,
      );
      const ids = records.map((record) => record.entity.entityId);
      expect(new Set(ids).size).toBe(ids.length);
      expect(new Set(ids)).toEqual(new Set([...localSide, ...remoteSide].map((item) => item.id)));
      for (const { id, hash } of localSide) {
        expect(records.find((record) => record.entity.entityId === id)?.entity.contentHash).toBe(hash);
        const differs = remoteSide.find((item) => item.id === id)?.hash !== hash;
        expect(pending.some((item) => item.id === id)).toBe(differs);
      }
    }));
  });

  it('loses no competing version of the cloud but the one a local edit replaces', async () => {
    const entity = (id: string, hash: string, device: string): SyncEntity => ({
      schemaVersion: 1, entityId: id, entityType: SYNC_KINDS.book, revision: 1, changeId: `c-${id}-${device}-${hash}`, deviceId: device,
      createdAt: 't', updatedAt: 't', contentHash: hash, payload: { title: id },
    });
    const hash = fc.constantFrom('h1', 'h2', 'h3');
    const side = fc.uniqueArray(fc.record({ id: fc.constantFrom('a', 'b', 'c'), hash }), { selector: (item) => item.id });
    // Per id, the versions two devices wrote over one base without seeing each other.
    const forks = fc.uniqueArray(fc.record({ id: fc.constantFrom('a', 'b', 'c'), first: hash, second: hash }), { selector: (item) => item.id });
    await fc.assert(fc.asyncProperty(side, forks, async (localSide, forked) => {
      const remoteSide = forked.flatMap(({ id, first, second }): RemoteChange[] => [
        { entity: entity(id, 'h0', 'x'), providerVersion: `${id}-0` },
        { entity: entity(id, first, 'x'), providerVersion: `${id}-x`, baseProviderVersion: `${id}-0` },
        { entity: entity(id, second, 'y'), providerVersion: `${id}-y`, baseProviderVersion: `${id}-0` },
      ]);
      let n = 0;
      const { records } = await mergeLibraryLocally(localSide.map(({ id, hash: h }) => entity(id, h, 'local')), remoteSide, () => `new-${(n += 1)}`, async (text) => text);
      const ids = records.map((record) => record.entity.entityId);
      expect(new Set(ids).size).toBe(ids.length);
      for (const { id, first, second } of forked) {
        const kept = records.filter((record) => record.entity.entityId === id || record.entity.entityId.startsWith(`conflict:${id}%3A`))
          .map((record) => record.entity.contentHash);
        const mine = localSide.find((item) => item.id === id)?.hash;
        // A local version replaces the first head; every other version is kept once, identical ones together.
        const expected = mine === undefined ? [first, second] : mine === first || mine === second ? [mine, first, second] : [mine, second];
        expect(new Set(kept)).toEqual(new Set(expected));
        expect(kept).toHaveLength(new Set(expected).size);
      }
    }));
  });
});
