import { beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseHandle, TransactionHandle } from '@/database';
import type { EditorV2Draft } from '@/editor/drafts';
import {
  preserveCompatibleProseBackup,
  queueCompatibleProseDeletion,
  queueCompatibleProseState,
} from './proseCompatibility';
import type { SqliteLocalSyncStore } from './SqliteLocalSyncStore';
import { SYNC_KINDS, type SyncEntity } from './syncEntity';
import { hashJson } from './syncHashes';
import { writeSyncRecord } from './syncRow';
import {
  IMAGE, REPLICA, T0, T1, bookEntity, documentFields, editorDocumentEntity, envelope,
  publishedDraft, useStoreFixture,
} from './testing';

const fixture = useStoreFixture();
let store: SqliteLocalSyncStore;
let database: DatabaseHandle;

beforeEach(async () => {
  ({ store, database } = fixture());
  await store.applyRemote({ entity: await bookEntity('b1'), providerVersion: 'vb' });
});

const inTransaction = <T>(task: (transaction: TransactionHandle) => Promise<T>) => database.withExclusiveTransactionAsync(task);
const storedDraft = async (documentId: string) => {
  const row = await database.getFirstAsync<{ payload_json: string }>('SELECT payload_json FROM editor_v2_drafts WHERE document_id = ?', [documentId]);
  return row === undefined ? undefined : (JSON.parse(row.payload_json) as EditorV2Draft);
};

// The document save of the content store: the record, then its prose state, in one transaction.
async function saveDocument(entity: SyncEntity, pending = true) {
  await inTransaction(async (transaction) => {
    await writeSyncRecord(transaction, REPLICA, entity, pending ? { pending: true } : { pending: false, acknowledgedProviderVersion: 'v1' });
    await queueCompatibleProseState(transaction, REPLICA, entity);
  });
}

describe('prose state of a document save', () => {
  it('a consistent draft writes a pending "prose:<id>" with the document\'s change id', async () => {
    const draft = await publishedDraft('d1', 'b1', 'Text', T1);
    const document = await editorDocumentEntity(draft, { changeId: 'c-42', revision: 3 });
    await saveDocument(document);
    const payload = { draft, projectionRevision: 3, projectionChangeId: 'c-42' };
    expect(await store.get('prose:d1')).toEqual({
      entity: {
        schemaVersion: 1, entityId: 'prose:d1', entityType: SYNC_KINDS.proseState, revision: 3, changeId: 'prose:c-42',
        deviceId: 'device-b', createdAt: T0, updatedAt: T1, contentHash: await hashJson(payload), payload,
      },
      pending: true,
    });
  });

  it.each<[string, (draft: EditorV2Draft) => EditorV2Draft | Promise<EditorV2Draft>]>([
    ['a body that differs from the record', (draft) => ({ ...draft, document: { ...draft.document!, body: 'Else' } })],
    ['a time that differs from the envelope', (draft) => ({ ...draft, document: { ...draft.document!, updatedAt: T0 } })],
    ['an original that no longer matches its hash', (draft) => ({ ...draft, original: { ...draft.original, body: 'Changed' } })],
  ])('an inconsistent draft (%s) fails and writes nothing', async (_name, spoil) => {
    const draft = await spoil(await publishedDraft('d1', 'b1', 'Text', T1));
    const document = await envelope(SYNC_KINDS.document, 'd1', { editorV2: draft, ...documentFields('b1') }, { updatedAt: T1 });
    await expect(saveDocument(document)).rejects.toThrow('INVALID_EDITOR_V2_PROJECTION');
    expect(await store.get('prose:d1')).toBeUndefined();
    expect(await store.get('d1')).toBeUndefined();
  });

  it('a rewrite counts up the stored revision and keeps the provider version as base', async () => {
    const document = await editorDocumentEntity(await publishedDraft('d1', 'b1', 'Text', T1), { changeId: 'c1' });
    await saveDocument(document);
    await database.runAsync("UPDATE sync_records SET pending = 0, acknowledged_provider_version = 'vp' WHERE entity_id = 'prose:d1'");
    await saveDocument({ ...document, changeId: 'c2' });
    expect(await store.get('prose:d1')).toMatchObject({ pending: true, baseProviderVersion: 'vp', entity: { revision: 2, changeId: 'prose:c2', createdAt: T0 } });
  });
});

describe('prose deletions and backups', () => {
  it('a document deletion turns its live prose records into deletions that keep their hashes', async () => {
    const draft = await publishedDraft('d1', 'b1', 'Text', T1);
    await saveDocument(await editorDocumentEntity(draft, { changeId: 'c1' }));
    const older = await publishedDraft('d1', 'b1', 'Older', T0);
    await inTransaction((transaction) => preserveCompatibleProseBackup(transaction, REPLICA, older));
    const backupId = `prose-backup:d1:${await hashJson(older)}`;
    await database.runAsync('UPDATE sync_records SET deleted_at = ? WHERE entity_id = ?', [T0, backupId]);
    const before = await store.get('prose:d1');
    await inTransaction((transaction) =>
      queueCompatibleProseDeletion(transaction, REPLICA, { entityId: 'd1', changeId: 'del-1', deviceId: 'device-a', deletedAt: '2026-04-01T00:00:00.000Z' }),
    );
    expect(await store.get('prose:d1')).toMatchObject({
      entity: {
        changeId: 'delete-prose:del-1:prose:d1', deviceId: 'device-a', revision: before!.entity.revision + 1, contentHash: before!.entity.contentHash,
        deletedAt: '2026-04-01T00:00:00.000Z', updatedAt: '2026-04-01T00:00:00.000Z', payload: before!.entity.payload,
      },
    });
    expect((await store.get(backupId))?.entity).toMatchObject({ changeId: backupId, deletedAt: T0 });
  });

  it('preserving the same draft twice writes one backup and keeps its images referenced', async () => {
    await store.applyRemote({ entity: await envelope(SYNC_KINDS.document, 'd1', documentFields('b1')), providerVersion: 'v1' });
    const draft = await publishedDraft('d1', 'b1', 'Text', T1);
    const withImage = { ...draft, snapshot: { ...draft.snapshot, doc: { type: 'doc', content: [{ type: 'image', attrs: { src: `attachment:${IMAGE}` } }] } } };
    await inTransaction((transaction) => preserveCompatibleProseBackup(transaction, REPLICA, withImage));
    await inTransaction((transaction) => preserveCompatibleProseBackup(transaction, REPLICA, withImage));
    const backupId = `prose-backup:d1:${await hashJson(withImage)}`;
    expect(await database.getAllAsync("SELECT entity_id, revision, device_id FROM sync_records WHERE entity_type = 'documents.prose-backup/v1'")).toEqual([
      { entity_id: backupId, revision: 1, device_id: 'prose-compatibility' },
    ]);
    expect(await database.getAllAsync('SELECT session_id, content_hash FROM editor_v2_recovery_refs')).toEqual([{ session_id: backupId, content_hash: IMAGE }]);
  });
});

describe('prose state from the cloud', () => {
  const proseState = async (draft: EditorV2Draft) =>
    envelope(SYNC_KINDS.proseState, `prose:${draft.documentId}`, { draft, projectionRevision: 1, projectionChangeId: 'x' });

  async function setUp(localDraft: EditorV2Draft | undefined, documentPending: boolean) {
    await store.applyRemote({ entity: await envelope(SYNC_KINDS.document, 'd1', documentFields('b1', 'Text'), { updatedAt: T1 }), providerVersion: 'v1' });
    if (localDraft) await database.runAsync('INSERT INTO editor_v2_drafts VALUES (?, ?, ?, ?)', [REPLICA, 'd1', localDraft.revision, JSON.stringify(localDraft)]);
    if (documentPending) await database.runAsync("UPDATE sync_records SET pending = 1 WHERE entity_id = 'd1'");
  }

  it.each<[string, () => Promise<EditorV2Draft | undefined>, boolean, boolean]>([
    ['no local draft', async () => undefined, false, true],
    ['an older published local draft', () => publishedDraft('d1', 'b1', 'Old', T0, 'old'), false, true],
    ['a pending document record', async () => undefined, true, false],
    ['an equally new local draft', () => publishedDraft('d1', 'b1', 'Same', T1, 'same'), false, false],
    ['an unpublished local draft', async () => {
      const { published: _p, document: _d, ...rest } = await publishedDraft('d1', 'b1', 'Old', T0, 'old');
      return { ...rest, minReaderVersion: 1, minWriterVersion: 1 } as EditorV2Draft;
    }, false, false],
  ])('with %s the incoming draft is applied: %s / %s', async (_name, makeLocal, pending, applied) => {
    const local = await makeLocal();
    await setUp(local, pending);
    const incoming = await publishedDraft('d1', 'b1', 'Text', T1, 'incoming');
    await store.applyRemote({ entity: await proseState(incoming), providerVersion: 'vp' });
    expect(await storedDraft('d1')).toEqual(applied ? incoming : local);
    const backups = await database.getAllAsync("SELECT entity_id FROM sync_records WHERE entity_type = 'documents.prose-backup/v1'");
    expect(backups).toEqual(applied && local ? [{ entity_id: `prose-backup:d1:${await hashJson(local)}` }] : []);
  });

  it('a prose state under the wrong id is refused', async () => {
    await setUp(undefined, false);
    const draft = await publishedDraft('d1', 'b1', 'Text', T1);
    const entity = await envelope(SYNC_KINDS.proseState, 'prose:d2', { draft, projectionRevision: 1, projectionChangeId: 'x' });
    await expect(store.applyRemote({ entity, providerVersion: 'vp' })).rejects.toThrow('INVALID_EDITOR_V2_BACKUP');
    expect(await store.get('prose:d2')).toBeUndefined();
  });

  it('a prose state is applied when its document arrives after it', async () => {
    const incoming = await publishedDraft('d1', 'b1', 'Text', T1);
    await store.applyRemote({ entity: await proseState(incoming), providerVersion: 'vp' });
    expect(await storedDraft('d1')).toBeUndefined();
    await store.applyRemote({ entity: await envelope(SYNC_KINDS.document, 'd1', documentFields('b1'), { updatedAt: T1 }), providerVersion: 'v1' });
    expect(await storedDraft('d1')).toEqual(incoming);
  });
});

describe('outbox migration', () => {
  it('a schema-2 document is listed as schema 1 with its change id and hash, after its prose state', async () => {
    const document = await editorDocumentEntity(await publishedDraft('d1', 'b1', 'Text', T1), { schemaVersion: 2, changeId: 'c9' });
    await inTransaction((transaction) => writeSyncRecord(transaction, REPLICA, document, { pending: true }));
    const pending = await store.listPending(10);
    expect(pending.map((record) => [record.entity.entityId, record.entity.schemaVersion, record.entity.changeId])).toEqual([
      ['d1', 1, 'c9'],
      ['prose:d1', 1, 'prose:c9'],
    ]);
    expect(pending[0].entity.contentHash).toBe(document.contentHash);
  });

  it('an inconsistent schema-2 document stops the listing and stays at schema 2', async () => {
    const draft = await publishedDraft('d1', 'b1', 'Other', T1);
    const document = await envelope(SYNC_KINDS.document, 'd1', { editorV2: draft, ...documentFields('b1') }, { schemaVersion: 2, updatedAt: T1 });
    await inTransaction((transaction) => writeSyncRecord(transaction, REPLICA, document, { pending: true }));
    await expect(store.listPending(10)).rejects.toThrow('INVALID_EDITOR_V2_PROJECTION');
    expect((await store.get('d1'))?.entity.schemaVersion).toBe(2);
  });
});

describe('legacy conflict copies', () => {
  it('a copy whose draft names the original is applied renamed, and the draft as it arrived is kept as a backup', async () => {
    await store.applyRemote({ entity: await envelope(SYNC_KINDS.document, 'd1', documentFields('b1')), providerVersion: 'v1' });
    const conflictId = `conflict:${encodeURIComponent('d1:c-old')}`;
    const draft = await publishedDraft('d1', 'b1', 'Theirs', T1);
    const copy = await envelope(SYNC_KINDS.document, conflictId, { editorV2: draft, ...documentFields('b1', 'Theirs') }, { changeId: 'c-old', updatedAt: T1 });
    await store.applyRemote({ entity: copy, providerVersion: 'vc' });
    const stored = await store.get(conflictId);
    expect((stored?.entity.payload as { editorV2: EditorV2Draft }).editorV2).toMatchObject({
      documentId: conflictId, sourceDocumentId: 'd1', document: { id: conflictId },
    });
    expect(stored?.entity.contentHash).toBe(await hashJson(stored?.entity.payload));
    expect(await storedDraft(conflictId)).toMatchObject({ documentId: conflictId });
    expect(await store.get(`prose-backup:d1:${await hashJson(draft)}`)).toMatchObject({ pending: true, entity: { payload: { draft } } });
  });

  it.each<[string, string]>([
    ['a suffix that is neither the change id nor a UUID', `conflict:${encodeURIComponent('d1:other')}`],
    ['an id that is not encoded as the copy would be', 'conflict:d1:c-old'],
  ])('leaves %s alone, which then fails the projection check', async (_name, conflictId) => {
    const draft = await publishedDraft('d1', 'b1', 'Theirs', T1);
    const copy = await envelope(SYNC_KINDS.document, conflictId, { editorV2: draft, ...documentFields('b1', 'Theirs') }, { changeId: 'c-old', updatedAt: T1 });
    await expect(store.applyRemote({ entity: copy, providerVersion: 'vc' })).rejects.toThrow('Editor document projection is inconsistent');
    expect(await database.getFirstAsync('SELECT count(*) AS n FROM sync_records WHERE entity_type = ?', [SYNC_KINDS.proseBackup])).toEqual({ n: 0 });
  });
});
