import { describe, expect, it } from 'vitest';
import type { DatabaseHandle } from '@/database';
import type { DocumentRecord } from '@/records';
import { SYNC_KINDS, readSyncRecord } from '@/sync/store';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, queryPlan, recordingDatabase, seedBook, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();
const DAY = 86_400_000;
const after = (days: number, from = T0) => new Date(Date.parse(from) + days * DAY).toISOString();
const T1 = after(1);

const documentOf = (id: string, bookId = 'book-1', more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id, bookId, title: `Title ${id}`, body: `Body ${id}`, imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

async function record(database: DatabaseHandle, id: string) {
  return database.withExclusiveTransactionAsync(async (t) => (await readSyncRecord(t, REPLICA, id))?.entity);
}

const purgeTimes = (database: DatabaseHandle) =>
  database.getAllAsync('SELECT id, purge_at FROM books UNION ALL SELECT id, purge_at FROM documents ORDER BY id');

describe('deleting', () => {
  it.each([
    ['the default retention', undefined, after(30, T1)],
    ['the retention of the library screens', 90, after(90, T1)],
  ])('trashes a document until %s has passed and writes a deletion keeping the payload', async (_case, days, purgeAt) => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('doc-1'));
    const live = await record(database, 'doc-1');
    await store.deleteDocument('doc-1', T1, days);
    expect(await database.getFirstAsync("SELECT deleted_at, purge_at, updated_at FROM documents WHERE id = 'doc-1'"))
      .toEqual({ deleted_at: T1, purge_at: purgeAt, updated_at: T1 });
    expect(await record(database, 'doc-1')).toMatchObject({
      revision: (live?.revision ?? 0) + 1, deletedAt: T1, updatedAt: T1, createdAt: T0, payload: live?.payload,
    });
    expect(await store.getDocument('doc-1')).toBeUndefined();
    await expect(store.deleteDocument('book-1', T1)).rejects.toThrow('Document does not exist');
  });

  it('trashes a book with its live documents, writing a deletion for each document that has a record', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('doc-1'));
    await database.runAsync(
      "INSERT INTO documents (id, book_id, title, body, created_at, updated_at) VALUES ('no-record', 'book-1', 'N', '', ?, ?)",
      [T0, T0],
    );
    await store.deleteBook('book-1', T1);
    expect(await purgeTimes(database)).toEqual(['book-1', 'doc-1', 'no-record'].map((id) => ({ id, purge_at: after(30, T1) })));
    expect(await record(database, 'doc-1')).toMatchObject({ deletedAt: T1, entityType: SYNC_KINDS.document });
    expect(await record(database, 'book-1')).toMatchObject({ deletedAt: T1, schemaVersion: 1 });
    expect(await record(database, 'no-record')).toBeUndefined();
    await expect(store.deleteBook('doc-1', T1)).rejects.toThrow('Book does not exist');
  });
});

describe('the trash list', () => {
  it('nests a trashed book\'s documents and keeps other trashed documents at the top, newest first', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1', 'Kept');
    await seedBook(context, 'book-2', 'Gone');
    await store.saveDocument(documentOf('alone'));
    await store.saveDocument(documentOf('inside', 'book-2'));
    await store.saveDocument(documentOf('orphan'));
    await store.deleteDocument('alone', after(1));
    await store.deleteDocument('orphan', after(3));
    await database.runAsync("UPDATE documents SET book_id = 'missing' WHERE id = 'orphan'");
    await store.deleteBook('book-2', after(2));
    expect(await store.listTrash()).toEqual([
      { id: 'orphan', entityType: 'document', title: 'Title orphan', deletedAt: after(3), purgeAt: after(33), bookId: 'missing', restoreBlocked: true },
      {
        id: 'book-2', entityType: 'book', title: 'Gone', deletedAt: after(2), purgeAt: after(32),
        children: [{
          id: 'inside', entityType: 'document', title: 'Title inside', deletedAt: after(2), purgeAt: after(32),
          bookId: 'book-2', bookTitle: 'Gone', restoreBlocked: true,
        }],
      },
      { id: 'alone', entityType: 'document', title: 'Title alone', deletedAt: after(1), purgeAt: after(31), bookId: 'book-1', bookTitle: 'Kept' },
    ]);
  });
});

describe('restoring', () => {
  it('refuses a document whose book is trashed; restoring the book brings back all its documents', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('early'));
    await store.saveDocument(documentOf('late'));
    await store.deleteDocument('early', after(1));
    await store.deleteBook('book-1', after(2));
    await expect(store.restoreDocument('late')).rejects.toThrow('Document cannot be restored until its book is restored');
    await expect(store.restoreBook('late')).rejects.toThrow('Book does not exist in trash');

    await store.restoreBook('book-1');
    expect(await database.getAllAsync('SELECT id, deleted_at, purge_at FROM documents ORDER BY id')).toEqual([
      { id: 'early', deleted_at: null, purge_at: null },
      { id: 'late', deleted_at: null, purge_at: null },
    ]);
    for (const id of ['book-1', 'early', 'late']) {
      expect((await record(database, id))?.deletedAt).toBeUndefined();
    }
    expect((await store.getDocument('early'))?.body).toBe('Body early');
    expect(await store.listTrash()).toEqual([]);
  });

  it('rebuilds the payload from the row when the replica has no record, and revives the mirror block', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    const image = await seedImageBytes(context);
    await store.saveDocument(documentOf('doc-1', 'book-1', { imageAttachmentIds: [image] }));
    await store.deleteDocument('doc-1', T1);
    await database.runAsync("DELETE FROM sync_records WHERE entity_id = 'doc-1'");
    await database.runAsync("UPDATE document_blocks SET deleted_at = ? WHERE id = 'legacy:doc-1'", [T1]);
    await store.restoreDocument('doc-1');
    const restored = await record(database, 'doc-1');
    expect(restored).toMatchObject({ revision: 1, createdAt: T0 });
    expect(restored?.payload).toEqual({ bookId: 'book-1', title: 'Title doc-1', body: 'Body doc-1', imageAttachmentIds: [image] });
    expect(await database.getFirstAsync("SELECT deleted_at FROM document_blocks WHERE id = 'legacy:doc-1'")).toEqual({ deleted_at: null });
    await expect(store.restoreDocument('doc-1')).rejects.toThrow('Document cannot be restored until its book is restored');
  });
});

describe('purging and retention', () => {
  it('purges rows whose purge time is at or before (here: equal to) the cut-off and keeps their deletion records', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    const image = await seedImageBytes(context);
    await store.saveDocument(documentOf('due', 'book-1', { imageAttachmentIds: [image] }));
    await store.saveDocument(documentOf('later'));
    await store.deleteDocument('due', T0);
    await store.deleteDocument('later', T1);
    await store.purgeExpiredTrash(after(30));
    expect(await database.getAllAsync('SELECT id FROM documents')).toEqual([{ id: 'later' }]);
    expect(await database.getAllAsync('SELECT document_id FROM document_attachments')).toEqual([]);
    expect(await database.getFirstAsync("SELECT 1 AS found FROM document_blocks WHERE document_id = 'due'")).toBeUndefined();
    expect((await record(database, 'due'))?.deletedAt).toBe(T0);
  });

  it.each([
    ['moves a purge time 30 days away to 90 days away', 30, after(90)],
    ['leaves a purge time 120 days away alone', 120, after(120)],
  ])('extending the retention to 90 days %s', async (_case, retention, expected) => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.deleteBook('book-1', T0, retention);
    await store.extendTrashRetention(90, T0);
    expect(await purgeTimes(database)).toEqual([{ id: 'book-1', purge_at: expected }]);
  });

  it('counts the extended retention from the deletion, so a library opened every month still empties its trash', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.deleteBook('book-1', T0, 30);
    // Opened again and again over 100 days: the retention is extended each time.
    for (const day of [20, 50, 80, 100]) await store.extendTrashRetention(90, after(day));
    expect(await purgeTimes(database)).toEqual([{ id: 'book-1', purge_at: after(90) }]);
    await store.purgeExpiredTrash(after(100));
    expect(await database.getAllAsync('SELECT id FROM books')).toEqual([]);
  });

  it('counts a deletion time that does not parse, or lies in the future, from now', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.deleteBook('book-1', T0, 30);
    await database.runAsync("UPDATE books SET deleted_at = 'yesterday-ish', purge_at = NULL WHERE id = 'book-1'");
    await store.extendTrashRetention(90, T1);
    expect(await purgeTimes(database)).toEqual([{ id: 'book-1', purge_at: after(90, T1) }]);
    await database.runAsync('UPDATE books SET deleted_at = ?, purge_at = NULL WHERE id = ?', [after(400), 'book-1']);
    await store.extendTrashRetention(90, T1);
    expect(await purgeTimes(database)).toEqual([{ id: 'book-1', purge_at: after(90, T1) }]);
  });
});

describe('what the trash reads', () => {
  it.each([
    { operation: 'the trash list', run: (store: SqliteContentStore) => store.listTrash() },
    { operation: 'the purge', run: (store: SqliteContentStore) => store.purgeExpiredTrash(after(30)) },
    { operation: 'the retention', run: (store: SqliteContentStore) => store.extendTrashRetention(90, T0) },
  ])('$operation finds the trashed documents by index, never by reading every document', async ({ run }) => {
    const { store, context, connection, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('live'));
    await store.saveDocument(documentOf('gone'));
    await store.deleteDocument('gone', T0);
    const recording = recordingDatabase(database);
    await run(new SqliteContentStore(recording.database, REPLICA, DEVICE));
    const onDocuments = recording.statements.filter((statement) => /\bFROM documents\b/.test(statement.sql));
    expect(onDocuments.length).toBeGreaterThan(0);
    for (const statement of onDocuments) expect(await queryPlan(connection, statement)).not.toMatch(/SCAN (d|documents)\b/);
  });
});
