import { beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseHandle } from '@/database';
import { editPreferences } from '@/preferences';
import { SyncError } from '../errors';
import { sha256Hex } from '@/storage/randomness';
import { BLOB_HASH_MISMATCH_MESSAGE, SqliteLocalSyncStore } from './SqliteLocalSyncStore';
import { PREFERENCES_ENTITY_ID, SYNC_KINDS, type SyncEntity } from './syncEntity';
import { derivedUuid, hashJson, preferencesContentHash } from './syncHashes';
import { type SyncRecordState, writeSyncRecord } from './syncRow';
import {
  IMAGE, REPLICA, T0, T1, bookEntity, documentFields, editorDocumentEntity, envelope, openStoreFixture,
  publishedDraft, useStoreFixture,
} from './testing';

const fixture = useStoreFixture();
let store: SqliteLocalSyncStore;
let database: DatabaseHandle;

beforeEach(async () => {
  ({ store, database } = fixture());
});

const remote = (entity: SyncEntity, providerVersion = 'v1') => ({ entity, providerVersion });
const bookRow = (id: string) => database.getFirstAsync('SELECT title, deleted_at, purge_at FROM books WHERE id = ?', [id]);
const rejectsWith = (promise: Promise<unknown>, code: string, message: string) =>
  expect(promise).rejects.toSatisfy((error: unknown) => error instanceof SyncError && error.code === code && error.message === message);

async function writeLocal(entity: SyncEntity, state: SyncRecordState = { pending: true }) {
  await database.withExclusiveTransactionAsync((transaction) => writeSyncRecord(transaction, REPLICA, entity, state));
}

describe('store set-up and cursor', () => {
  it('refuses a blank replica key', () => {
    expect(() => new SqliteLocalSyncStore(database, '  ')).toThrow('Sync replica key is required');
  });

  it('keeps the cursor per replica', async () => {
    expect(await store.getCursor()).toBeUndefined();
    await store.setCursor('c1');
    await store.setCursor('c2');
    expect(await store.getCursor()).toBe('c2');
    expect(await new SqliteLocalSyncStore(database, 'library:other').getCursor()).toBeUndefined();
  });
});

describe('applyRemote of books', () => {
  it('a remote deletion of an unknown book inserts it trashed, to be purged 30 days after its deletion', async () => {
    await store.applyRemote(remote(await bookEntity('b1', { deletedAt: '2026-03-01T09:30:00.250Z' })));
    expect(await bookRow('b1')).toEqual({ title: 'Book b1', deleted_at: '2026-03-01T09:30:00.250Z', purge_at: '2026-03-31T09:30:00.250Z' });
    expect(await store.get('b1')).toMatchObject({ pending: false, acknowledgedProviderVersion: 'v1' });
  });

  it.each<[string, string]>([
    ['a text that is no time', 'yesterday'],
    ['an empty text', ''],
    ['a time with a month 13', '2026-13-01T09:30:00.000Z'],
  ])('a remote deletion whose time is %s is still purged, 30 days after it arrived', async (_name, deletedAt) => {
    const before = new Date(Date.now() + 30 * 86_400_000 - 1000).toISOString();
    await store.applyRemote(remote(await bookEntity('b1', { deletedAt })));
    await store.applyRemote(remote(await bookEntity('d-book')));
    await store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', documentFields('d-book'), { deletedAt })));
    const after = new Date(Date.now() + 30 * 86_400_000 + 1000).toISOString();
    for (const row of [await bookRow('b1'), await database.getFirstAsync('SELECT deleted_at, purge_at FROM documents WHERE id = ?', ['d1'])]) {
      expect(row).toMatchObject({ deleted_at: deletedAt });
      const purgeAt = String(row?.purge_at);
      expect(purgeAt >= before && purgeAt <= after, purgeAt).toBe(true);
    }
  });

  it('a live version clears the trash; a second deletion keeps the first purge time', async () => {
    await store.applyRemote(remote(await bookEntity('b1', { deletedAt: T0 })));
    await store.applyRemote(remote(await bookEntity('b1', { revision: 2 })));
    expect(await bookRow('b1')).toMatchObject({ deleted_at: null, purge_at: null });
    await store.applyRemote(remote(await bookEntity('b1', { revision: 3, deletedAt: T0 })));
    await store.applyRemote(remote(await bookEntity('b1', { revision: 4, deletedAt: T1 })));
    expect(await bookRow('b1')).toMatchObject({ deleted_at: T1, purge_at: '2026-03-31T09:30:00.000Z' });
  });

  it.each<[string, unknown, string]>([
    ['an array payload', [], 'Content entity payload is invalid'],
    ['a missing title', { description: '' }, 'Book payload is invalid'],
    ['a numeric cover', { title: 'A', coverAttachmentId: 5 }, 'Book payload is invalid'],
    ['a character without alias', { title: 'A', characters: [{ id: 'c', name: 'N' }] }, 'Book characters are invalid'],
  ])('refuses %s and stores nothing', async (_name, payload, message) => {
    await rejectsWith(store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'b1', payload))), 'corrupt-remote-data', message);
    expect(await store.get('b1')).toBeUndefined();
    expect(await bookRow('b1')).toBeUndefined();
  });

  it('with an expectation, refuses when the local change id moved and changes nothing', async () => {
    await writeLocal(await bookEntity('b1', { changeId: 'local-2' }));
    await rejectsWith(
      store.applyRemote(remote(await bookEntity('b1', { changeId: 'remote' })), { changeId: 'local-1' }),
      'conflict',
      'Local content changed during synchronization; retry with the latest edit',
    );
    await rejectsWith(store.applyRemote(remote(await bookEntity('b2')), { changeId: 'x' }), 'conflict', 'Local content changed during synchronization; retry with the latest edit');
    expect((await store.get('b1'))?.entity.changeId).toBe('local-2');
    await store.applyRemote(remote(await bookEntity('b2')), { changeId: null });
    expect(await bookRow('b2')).toBeDefined();
  });

  it('refuses a newer schema before touching anything', async () => {
    await rejectsWith(store.applyRemote(remote(await bookEntity('b1', { schemaVersion: 3 }))), 'unsupported-version', 'Synchronization data requires a newer application version');
  });
});

describe('documents', () => {
  it('projects a document with its list metadata, mirror block and images, replacing old image rows', async () => {
    await store.applyRemote(remote(await bookEntity('b1')));
    const payload = { ...documentFields('b1', 'First'), imageAttachmentIds: [IMAGE, 'cd'.repeat(32)] };
    await store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', payload)));
    await store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', { ...payload, body: 'Second', imageAttachmentIds: [IMAGE] }, { revision: 2, updatedAt: T1 })));
    expect(await database.getFirstAsync('SELECT body, updated_at FROM documents WHERE id = ?', ['d1'])).toEqual({ body: 'Second', updated_at: T1 });
    expect(await database.getAllAsync('SELECT id, content, revision, updated_at FROM document_blocks')).toEqual([
      { id: 'legacy:d1', content: 'Second', revision: 2, updated_at: T1 },
    ]);
    expect(await database.getAllAsync('SELECT content_hash, position FROM document_attachments WHERE document_id = ?', ['d1'])).toEqual([
      { content_hash: IMAGE, position: 0 },
    ]);
    expect(await database.getFirstAsync('SELECT payload_json FROM document_list_metadata WHERE document_id = ?', ['d1'])).toEqual({
      payload_json: JSON.stringify({ previewText: 'Second' }),
    });
  });

  it.each<[string, () => Promise<SyncEntity>, string]>([
    [
      'a draft whose body differs',
      async () => envelope(SYNC_KINDS.document, 'd1', { editorV2: await publishedDraft('d1', 'b1', 'Other', T0), ...documentFields('b1') }),
      'Editor document projection is inconsistent',
    ],
    ['schema 2 without a draft', () => envelope(SYNC_KINDS.document, 'd1', documentFields('b1'), { schemaVersion: 2 }), 'UNSUPPORTED_EDITOR_V2_DRAFT'],
    ['an empty book id', () => envelope(SYNC_KINDS.document, 'd1', documentFields('')), 'Document payload is invalid'],
    ['a snapshot id', () => envelope(SYNC_KINDS.document, 'snapshot:1', documentFields('b1')), 'Snapshot IDs cannot be used for editable entities'],
  ])('refuses %s and stores nothing', async (_name, make, message) => {
    await expect(store.applyRemote(remote(await make()))).rejects.toThrow(message);
    expect(await database.getFirstAsync('SELECT count(*) AS n FROM documents')).toEqual({ n: 0 });
    expect(await database.getFirstAsync('SELECT count(*) AS n FROM sync_records')).toEqual({ n: 0 });
  });

  it('stores the draft of an editor document with its image references', async () => {
    const draft = await publishedDraft('d1', 'b1', 'Text', T0);
    const withImage = { ...draft, document: { ...draft.document!, imageAttachmentIds: [IMAGE] } };
    const entity = await envelope(SYNC_KINDS.document, 'd1', { editorV2: withImage, ...documentFields('b1'), imageAttachmentIds: [IMAGE] });
    await store.applyRemote(remote(entity));
    expect(await database.getFirstAsync('SELECT revision FROM editor_v2_drafts WHERE document_id = ?', ['d1'])).toEqual({ revision: 2 });
    expect(await database.getAllAsync('SELECT content_hash FROM editor_v2_attachment_refs')).toEqual([{ content_hash: IMAGE }]);
  });
});

describe('deleted-book recovery', () => {
  async function reviveOnNewDatabase() {
    const other = await openStoreFixture();
    try {
      await other.store.applyRemote(remote(await bookEntity('b1', { deletedAt: T0, revision: 4, changeId: 'old-change' }), 'vb'));
      await other.store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', documentFields('b1'))));
      return {
        record: await other.store.get('b1'),
        book: await other.database.getFirstAsync('SELECT deleted_at, purge_at FROM books WHERE id = ?', ['b1']),
      };
    } finally {
      other.connection.close();
    }
  }

  it('a live document under a trashed book revives it with the same change id on every device', async () => {
    const first = await reviveOnNewDatabase();
    const second = await reviveOnNewDatabase();
    const payload = { title: 'Book b1', description: '', recoveredFromBookId: 'b1' };
    const changeId = await derivedUuid(`recovered-book-change:old-change:${await hashJson(payload)}`);
    expect(first.book).toEqual({ deleted_at: null, purge_at: null });
    expect(first.record).toEqual({
      entity: expect.objectContaining({ revision: 5, changeId, deviceId: `recovery:${changeId}`, payload, contentHash: await hashJson(payload) }),
      pending: true,
      baseProviderVersion: 'vb',
    });
    expect(first.record?.entity.deletedAt).toBeUndefined();
    expect(second.record?.entity.changeId).toBe(changeId);
  });

  it('finalizePull revives books left behind and reports whether it found any', async () => {
    await store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', documentFields('b1'))));
    await store.applyRemote(remote(await bookEntity('b1', { deletedAt: T0 })));
    // A remote book deletion revives only for pending local documents, so the book stays trashed here.
    expect(await bookRow('b1')).toMatchObject({ deleted_at: T0 });
    expect(await store.finalizePull()).toBe(true);
    expect(await bookRow('b1')).toMatchObject({ deleted_at: null });
    expect(await store.finalizePull()).toBe(false);
  });

  it('fails when the trashed book has no record', async () => {
    await store.applyRemote(remote(await envelope(SYNC_KINDS.document, 'd1', documentFields('b1'))));
    await database.runAsync("INSERT INTO books (id, title, created_at, updated_at, deleted_at) VALUES ('b1', 'B', ?, ?, ?)", [T0, T0, T0]);
    await rejectsWith(store.finalizePull(), 'corrupt-remote-data', 'Deleted book recovery metadata is missing');
  });
});

describe('snapshots', () => {
  const snapshot = (title: string) => ({
    id: 'snapshot:1', documentId: 'd1', manuscriptId: 'd1', stage: 0, title, body: 'B', imageAttachmentIds: [IMAGE], createdAt: T0,
  });

  it('accepts the same snapshot again and refuses any other under its id', async () => {
    await store.applyRemote(remote(await envelope(SYNC_KINDS.snapshot, 'snapshot:1', snapshot('T'))));
    await store.applyRemote(remote(await envelope(SYNC_KINDS.snapshot, 'snapshot:1', snapshot('T')), 'v2'));
    await rejectsWith(
      store.applyRemote(remote(await envelope(SYNC_KINDS.snapshot, 'snapshot:1', snapshot('Changed')), 'v3')),
      'corrupt-remote-data',
      'Manuscript snapshots cannot be overwritten',
    );
    expect(await database.getAllAsync('SELECT document_id, content_hash FROM document_attachments')).toEqual([
      { document_id: 'snapshot:1', content_hash: IMAGE },
    ]);
    expect((await store.get('snapshot:1'))?.acknowledgedProviderVersion).toBe('v2');
  });

  it.each<[string, Partial<SyncEntity>]>([
    ['a deletion', { deletedAt: T0 }],
    ['another id', { entityId: 'snapshot:2' }],
  ])('refuses %s', async (_name, more) => {
    await rejectsWith(store.applyRemote(remote(await envelope(SYNC_KINDS.snapshot, 'snapshot:1', snapshot('T'), more))), 'corrupt-remote-data', 'Invalid immutable snapshot envelope');
  });
});

describe('acknowledge', () => {
  it('a re-edit during the upload answers "conflict" and stays pending', async () => {
    await writeLocal(await bookEntity('b1', { changeId: 'c1' }));
    await writeLocal(await bookEntity('b1', { changeId: 'c2', revision: 2 }), { pending: true, baseProviderVersion: 'v0' });
    await rejectsWith(store.acknowledge('c1', 'v1', 'b1'), 'conflict', 'Local content changed while its previous revision was uploading');
    expect(await store.get('b1')).toMatchObject({ pending: true, entity: { changeId: 'c2' }, baseProviderVersion: 'v0' });
    await store.acknowledge('c2', 'v2', 'b1');
    expect(await store.get('b1')).toEqual(expect.objectContaining({ pending: false, acknowledgedProviderVersion: 'v2' }));
    expect((await store.get('b1'))?.baseProviderVersion).toBeUndefined();
  });
});

describe('outbox and blobs', () => {
  const attachment = (hash = IMAGE) => envelope(SYNC_KINDS.attachment, hash, { contentHash: hash, mimeType: 'image/png', byteSize: 3 });
  const bytes = new Uint8Array([1, 2, 3]);

  it('lists pending records in time order and attachments only while referenced', async () => {
    await writeLocal(await attachment());
    await writeLocal(await bookEntity('b2', { updatedAt: T1 }));
    await writeLocal(await bookEntity('b1', { updatedAt: T1 }));
    await expect(store.listPending(0)).rejects.toThrow('Pending sync limit must be a positive integer');
    expect((await store.listPending(10)).map((record) => record.entity.entityId)).toEqual(['b1', 'b2']);
    await database.runAsync('INSERT INTO document_attachments VALUES (?, ?, 0)', ['d1', IMAGE]);
    expect((await store.listPending(1)).map((record) => record.entity.entityId)).toEqual([IMAGE]);
  });

  it('a blob before its manifest fails; afterwards the bytes are stored and counted as uploaded', async () => {
    const hash = await sha256Hex(bytes);
    const blob = { contentHash: hash, mimeType: 'image/png', byteSize: 3, bytes };
    await rejectsWith(store.applyRemoteBlob(blob), 'corrupt-remote-data', 'Attachment manifest is missing');
    await store.applyRemote(remote(await attachment(hash)));
    expect(await store.listMissingBlobHashes(5)).toEqual([hash]);
    await store.applyRemoteBlob(blob);
    expect(await store.listMissingBlobHashes(5)).toEqual([]);
    expect(await database.getFirstAsync('SELECT bytes, pending FROM attachments')).toEqual({ bytes, pending: 0 });
    expect(await database.getAllAsync('SELECT content_hash FROM blob_uploads WHERE replica_key = ?', [REPLICA])).toEqual([{ content_hash: hash }]);
  });

  it.each<[string, (good: Uint8Array) => Uint8Array]>([
    ['one flipped bit', (good) => good.map((byte, index) => (index === 1 ? byte ^ 1 : byte))],
    ['a cut-off download', (good) => good.slice(0, 2)],
    ['no bytes at all', () => new Uint8Array()],
  ])('refuses bytes with %s and keeps the good local image', async (_name, damage) => {
    const hash = await sha256Hex(bytes);
    await store.applyRemote(remote(await attachment(hash)));
    await store.applyRemoteBlob({ contentHash: hash, mimeType: 'image/png', byteSize: 3, bytes });
    await rejectsWith(
      store.applyRemoteBlob({ contentHash: hash, mimeType: 'image/png', byteSize: 3, bytes: damage(bytes) }),
      'corrupt-remote-data',
      BLOB_HASH_MISMATCH_MESSAGE,
    );
    expect(await database.getFirstAsync('SELECT bytes FROM attachments WHERE content_hash = ?', [hash])).toEqual({ bytes });
  });

  it('refuses bytes for a missing image whose hash they do not have, leaving it missing', async () => {
    await store.applyRemote(remote(await attachment()));
    await rejectsWith(store.applyRemoteBlob({ contentHash: IMAGE, mimeType: 'image/png', byteSize: 3, bytes }), 'corrupt-remote-data', BLOB_HASH_MISMATCH_MESSAGE);
    expect(await store.listMissingBlobHashes(5)).toEqual([IMAGE]);
    expect(await database.getAllAsync('SELECT content_hash FROM blob_uploads')).toEqual([]);
  });

  it('hands out referenced local bytes until acknowledged', async () => {
    await database.runAsync("INSERT INTO attachments VALUES (?, 'image/png', 3, ?, ?, 1, NULL, NULL)", [IMAGE, bytes, T0]);
    expect(await store.listPendingBlobs(1)).toEqual([]);
    await store.applyRemote(remote(await envelope(SYNC_KINDS.book, 'b1', { title: 'B', coverAttachmentId: IMAGE })));
    expect(await store.listPendingBlobs(1)).toEqual([{ contentHash: IMAGE, mimeType: 'image/png', byteSize: 3, bytes }]);
    await store.acknowledgeBlob(IMAGE);
    expect(await store.listPendingBlobs(1)).toEqual([]);
    const row = await database.getFirstAsync<{ pending: number; uploaded_at: string }>('SELECT pending, uploaded_at FROM attachments');
    expect(row?.pending).toBe(0);
    expect(row?.uploaded_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});

describe('preferences', () => {
  async function preferencesEntity(payload: Record<string, unknown>, more: Partial<SyncEntity> = {}) {
    return envelope(SYNC_KINDS.preferences, PREFERENCES_ENTITY_ID, payload, { contentHash: await preferencesContentHash(payload), ...more });
  }

  it('a remote record over unsynchronised local edits yields a pending merge above both revisions', async () => {
    const base = { recentDaysSyncEnabled: false };
    const local = editPreferences(base, { recentDays: 7, recentDaysSyncEnabled: true }, 'device-a', 'initial');
    const other = editPreferences(base, { activityTimeZone: 'Asia/Seoul' }, 'device-b', 'initial');
    await writeLocal(await preferencesEntity(local, { revision: 4, changeId: 'la' }));
    await store.applyRemote(remote(await preferencesEntity(other, { revision: 6, changeId: 'rb' }), 'v9'));
    const merged = await store.get(PREFERENCES_ENTITY_ID);
    expect(merged).toMatchObject({ pending: true, baseProviderVersion: 'v9', entity: { revision: 7 } });
    expect(merged?.entity.payload).toMatchObject({ recentDays: 7, recentDaysSyncEnabled: true, activityTimeZone: 'Asia/Seoul' });
    const hash = await preferencesContentHash(merged?.entity.payload);
    expect(merged?.entity).toMatchObject({ contentHash: hash, deviceId: `merge:${hash}`, changeId: await derivedUuid(`preferences:${hash}`) });
    const row = await database.getFirstAsync<{ payload_json: string }>('SELECT payload_json FROM user_preferences');
    expect(JSON.parse(row!.payload_json)).toEqual(merged?.entity.payload);
  });

  it('a remote record equal to the merge is stored as synchronised', async () => {
    const payload = editPreferences({ recentDaysSyncEnabled: false }, { recentDaysSyncEnabled: true }, 'device-a', 'initial');
    await writeLocal(await preferencesEntity(payload, { changeId: 'same' }), { pending: false });
    await store.applyRemote(remote(await preferencesEntity(payload, { changeId: 'same', revision: 2 }), 'v2'));
    expect(await store.get(PREFERENCES_ENTITY_ID)).toMatchObject({ pending: false, acknowledgedProviderVersion: 'v2', entity: { revision: 2 } });
  });

  it('refuses a preferences payload with an unknown day count', async () => {
    await rejectsWith(store.applyRemote(remote(await preferencesEntity({ recentDaysSyncEnabled: true, recentDays: 5 }))), 'corrupt-remote-data', 'User preferences payload is invalid');
  });
});

describe('resolveConflict', () => {
  it('refuses versions of another entity and a copy under the original id', async () => {
    const canonical = await bookEntity('b1');
    const base = { canonical, conflict: canonical, canonicalSource: 'local' as const, providerVersion: 'v1' };
    await expect(store.resolveConflict({ ...base, originalEntityId: 'b2', conflictId: 'c' })).rejects.toThrow('Conflict versions must refer to the original entity');
    await expect(store.resolveConflict({ ...base, originalEntityId: 'b1', conflictId: 'b1' })).rejects.toThrow('Conflict copy must have a distinct entity ID');
  });

  it('copies a losing editor document with its draft renamed to the copy', async () => {
    await store.applyRemote(remote(await bookEntity('b1')));
    const local = await editorDocumentEntity(await publishedDraft('d1', 'b1', 'Mine', T1), { changeId: 'mine' });
    const theirs = await editorDocumentEntity(await publishedDraft('d1', 'b1', 'Theirs', T1), { changeId: 'theirs' });
    const conflictId = `conflict:${encodeURIComponent('d1:theirs')}`;
    await store.resolveConflict({
      expectedChangeId: null, originalEntityId: 'd1', canonical: local, canonicalSource: 'local', conflict: theirs, conflictId, providerVersion: 'v7',
    });
    expect(await store.get('d1')).toMatchObject({ pending: true, baseProviderVersion: 'v7', entity: { changeId: 'mine' } });
    const copy = await store.get(conflictId);
    const draft = (copy?.entity.payload as { editorV2: { documentId: string; sourceDocumentId: string; document: { id: string } } }).editorV2;
    expect(draft).toMatchObject({ documentId: conflictId, sourceDocumentId: 'd1', document: { id: conflictId } });
    expect(copy).toMatchObject({ pending: true, entity: { changeId: 'theirs', contentHash: await hashJson(copy?.entity.payload) } });
    expect(await database.getFirstAsync('SELECT body FROM documents WHERE id = ?', [conflictId])).toEqual({ body: 'Theirs' });
    expect(await store.get(`prose:${conflictId}`)).toMatchObject({ pending: true, entity: { changeId: 'prose:theirs' } });
    expect(await store.get('prose:d1')).toMatchObject({ entity: { changeId: 'prose:mine' } });
  });

  it('keeps the losing prose state as a backup instead of a copy', async () => {
    await store.applyRemote(remote(await bookEntity('b1')));
    const mine = await publishedDraft('d1', 'b1', 'Mine', T1);
    const theirs = await publishedDraft('d1', 'b1', 'Theirs', T1);
    const state = (draft: typeof mine, changeId: string) =>
      envelope(SYNC_KINDS.proseState, 'prose:d1', { draft, projectionRevision: 1, projectionChangeId: 'x' }, { changeId });
    await store.resolveConflict({
      originalEntityId: 'prose:d1', canonical: await state(mine, 'a'), canonicalSource: 'remote', conflict: await state(theirs, 'b'),
      conflictId: 'conflict:prose-d1', providerVersion: 'v3',
    });
    expect(await store.get('conflict:prose-d1')).toBeUndefined();
    expect(await store.get(`prose-backup:d1:${await hashJson(theirs)}`)).toMatchObject({ pending: true });
    expect(await store.get('prose:d1')).toMatchObject({ pending: false, acknowledgedProviderVersion: 'v3' });
  });
});
