import { beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseHandle, TransactionHandle } from '@/database';
import { persistEditorV2Draft, readEditorV2Draft } from './editorDraftStorage';
import { SYNC_KINDS } from './syncEntity';
import { readSyncRecord, writeSyncRecord } from './syncRow';
import { REPLICA, T1, bookEntity, documentFields, editorDocumentEntity, envelope, publishedDraft, useStoreFixture } from './testing';

// A read after this page's own write is answered from the text it kept; these are the ways the row can
// change behind it, each of which must be read as stored.
const fixture = useStoreFixture();
let database: DatabaseHandle;
const LONG = 'word '.repeat(5_000);

beforeEach(async () => {
  const { store } = fixture();
  database = fixture().database;
  await store.applyRemote({ entity: await bookEntity('b1'), providerVersion: 'vb' });
  await store.applyRemote({ entity: await envelope(SYNC_KINDS.document, 'd1', documentFields('b1')), providerVersion: 'v1' });
});

const inTransaction = <T>(task: (transaction: TransactionHandle) => Promise<T>) => database.withExclusiveTransactionAsync(task);

describe('a stored draft read after this page wrote it', () => {
  it('is the stored one after another writer replaced it, after a rolled-back write, and unchanged otherwise', async () => {
    const mine = await publishedDraft('d1', 'b1', `${LONG}mine`, T1);
    const theirs = { ...mine, revision: 3, document: { ...mine.document!, body: `${LONG}theirs` } };
    await inTransaction((transaction) => persistEditorV2Draft(transaction, REPLICA, mine));
    expect(await inTransaction((transaction) => readEditorV2Draft(transaction, REPLICA, 'd1'))).toEqual(mine);

    await database.runAsync('UPDATE editor_v2_drafts SET revision = 3, payload_json = ? WHERE document_id = ?', [JSON.stringify(theirs), 'd1']);
    expect(await inTransaction((transaction) => readEditorV2Draft(transaction, REPLICA, 'd1'))).toEqual(theirs);

    const lost = { ...theirs, revision: 4 };
    await expect(inTransaction(async (transaction) => {
      await persistEditorV2Draft(transaction, REPLICA, lost);
      throw new Error('full disk');
    })).rejects.toThrow('full disk');
    expect(await inTransaction((transaction) => readEditorV2Draft(transaction, REPLICA, 'd1'))).toEqual(theirs);

    await database.runAsync('DELETE FROM editor_v2_drafts WHERE document_id = ?', ['d1']);
    expect(await inTransaction((transaction) => readEditorV2Draft(transaction, REPLICA, 'd1'))).toBeUndefined();
  });
});

describe('a record read after this page wrote it', () => {
  it('shows every column as stored: a changed state with the same payload, a changed payload, a deletion', async () => {
    const draft = await publishedDraft('d1', 'b1', LONG, T1);
    const entity = await editorDocumentEntity(draft);
    await inTransaction((transaction) => writeSyncRecord(transaction, REPLICA, entity, { pending: true }));
    const read = () => inTransaction((transaction) => readSyncRecord(transaction, REPLICA, 'd1'));
    expect(await read()).toEqual({ entity, pending: true });

    await database.runAsync("UPDATE sync_records SET pending = 0, acknowledged_provider_version = 'v9', revision = 7 WHERE entity_id = 'd1'");
    expect(await read()).toEqual({ entity: { ...entity, revision: 7 }, pending: false, acknowledgedProviderVersion: 'v9' });

    const payload = { ...documentFields('b1', 'changed elsewhere') };
    await database.runAsync("UPDATE sync_records SET payload_json = ? WHERE entity_id = 'd1'", [JSON.stringify(payload)]);
    expect((await read())?.entity.payload).toEqual(payload);

    await database.runAsync("UPDATE sync_records SET payload_json = NULL, deleted_at = ? WHERE entity_id = 'd1'", [T1]);
    const deleted = await read();
    expect(deleted?.entity).not.toHaveProperty('payload');
    expect(deleted?.entity.deletedAt).toBe(T1);
  });
});
