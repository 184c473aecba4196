import { describe, expect, it } from 'vitest';
import type { DatabaseHandle, SqlValue, TransactionHandle } from '@/database';
import type { DocumentRecord } from '@/records';
import { SYNC_KINDS, readSyncRecord } from '@/sync/store';
import { publishedDraft } from '@/sync/store/testing';
import { writeDocument } from './documentWrite';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, seedBook, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();
const T1 = '2026-03-02T08:00:00.000Z';
const T2 = '2026-03-03T08:00:00.000Z';

const documentOf = (more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: 'doc-1', bookId: 'book-1', title: 'Chapter', body: 'Text', imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

// A store over the fixture's handle that calls `listener` after every query has answered (inside transactions too).
function watchedStore(database: DatabaseHandle, listener: (sql: string) => void): SqliteContentStore {
  const after = <T>(sql: string, answer: Promise<T>) => answer.then((rows) => (listener(sql), rows));
  const watch = <H extends TransactionHandle>(handle: H): H => ({
    ...handle,
    getAllAsync: (sql: string, parameters?: readonly SqlValue[]) => after(sql, handle.getAllAsync(sql, parameters)),
    getFirstAsync: (sql: string, parameters?: readonly SqlValue[]) => after(sql, handle.getFirstAsync(sql, parameters)),
  });
  const watched: DatabaseHandle = {
    ...watch(database),
    withExclusiveTransactionAsync: (task) => database.withExclusiveTransactionAsync((transaction) => task(watch(transaction))),
  };
  return new SqliteContentStore(watched, REPLICA, DEVICE);
}

const readsBody = (sql: string) => /d\.body/.test(sql);

async function recordPayload(database: DatabaseHandle, id: string) {
  return database.withExclusiveTransactionAsync(async (transaction) => (await readSyncRecord(transaction, REPLICA, id))?.entity);
}

describe('opening documents', () => {
  it('reads the body once for two concurrent opens and not at all while the version matches', async () => {
    const { database, context } = fixture();
    await seedBook(context, 'book-1');
    await fixture().store.saveDocument(documentOf({ body: 'Once' }));
    const bodyReads: string[] = [];
    const store = watchedStore(database, (sql) => readsBody(sql) && bodyReads.push(sql));

    const [first, second] = await Promise.all([store.getDocument('doc-1'), store.getDocument('doc-1')]);
    expect(first?.body).toBe('Once');
    expect(second).toBe(first);
    expect(bodyReads).toHaveLength(1);
    expect(await store.getDocument('doc-1')).toBe(first);
    expect(bodyReads).toHaveLength(1);

    // Another writer changes the row: the version differs, so the body is read again.
    await fixture().store.saveDocument(documentOf({ body: 'Twice', updatedAt: T1 }));
    expect((await store.getDocument('doc-1'))?.body).toBe('Twice');
    expect(bodyReads).toHaveLength(2);
  });

  it('answers nothing for a trashed document or one in a trashed book', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf());
    expect(await store.getDocument('doc-1')).toMatchObject({ body: 'Text', imageAttachmentIds: [] });
    await database.runAsync("UPDATE books SET deleted_at = ? WHERE id = 'book-1'", [T0]);
    expect(await store.getDocument('doc-1')).toBeUndefined();
    expect(await store.getDocument('missing')).toBeUndefined();
  });

  it('reads a document in one transaction: a save landing during the load is never mixed into it', async () => {
    const { database, context } = fixture();
    await seedBook(context, 'book-1');
    const image = await seedImageBytes(context);
    await fixture().store.saveDocument(documentOf({ body: 'Old' }));
    let saving: Promise<void> | undefined;
    const store = watchedStore(database, (sql) => {
      // The save is issued right after the body has been read, before the images are.
      if (readsBody(sql) && saving === undefined) {
        saving = fixture().store.saveDocument(documentOf({ body: 'New', imageAttachmentIds: [image], updatedAt: T1 }));
      }
    });

    const loaded = await store.getDocument('doc-1');
    await saving;
    expect(loaded).toMatchObject({ body: 'Old', imageAttachmentIds: [], updatedAt: T0 });
    expect(await store.getDocument('doc-1')).toMatchObject({ body: 'New', imageAttachmentIds: [image], updatedAt: T1 });
  });

  it('hands out frozen documents: no caller can change what the next one opens, and the saver\'s objects stay its own', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    const manuscript = { manuscriptId: 'doc-1', stage: 1, archivedNames: { 'snapshot:a': 'First' } };
    const saved = documentOf({ blockLengths: [4], manuscript });
    await store.saveDocument(saved);
    expect(Object.isFrozen(saved.imageAttachmentIds) || Object.isFrozen(manuscript)).toBe(false);

    // The saving store's cached copy, and the copy another store loads from the database.
    const loader = new SqliteContentStore(database, REPLICA, DEVICE);
    for (const opened of [await store.getDocument('doc-1'), await loader.getDocument('doc-1')]) {
      const document = opened as unknown as Record<string, unknown>;
      expect(() => { document.body = 'Changed'; }).toThrow(TypeError);
      expect(() => (document.imageAttachmentIds as string[]).push('x')).toThrow(TypeError);
      expect(() => (document.blockLengths as number[]).push(1)).toThrow(TypeError);
      const stored = document.manuscript as { stage: number; archivedNames: Record<string, string> };
      expect(() => { stored.stage = 9; }).toThrow(TypeError);
      expect(() => { stored.archivedNames['snapshot:a'] = 'Other'; }).toThrow(TypeError);
    }
    expect(await store.getDocument('doc-1')).toEqual(saved);
    expect(await loader.getDocument('doc-1')).toEqual(saved);
  });

  it('returns an editor document with its editor version, manuscript and block lengths', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    const draft = await publishedDraft('doc-1', 'book-1', 'ab', T0);
    const manuscript = { manuscriptId: 'doc-1', stage: 3 };
    await database.withExclusiveTransactionAsync((transaction) =>
      writeDocument(transaction, context, documentOf({ body: 'ab', blockLengths: [2], manuscript }), draft));
    expect(await store.getDocument('doc-1')).toMatchObject({ editorVersion: 2, blockLengths: [2], manuscript });
  });
});

describe('saving documents', () => {
  it.each([
    ['into a trashed book', documentOf(), 'Every document must belong to an existing book'],
    ['with an image whose bytes are missing', documentOf({ bookId: 'book-2', imageAttachmentIds: ['ef'.repeat(32)] }),
      `Document attachment does not exist: ${'ef'.repeat(32)}`],
  ])('refuses a document %s and leaves no row', async (_case, document, message) => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    await store.deleteBook('book-1', T0);
    await expect(store.saveDocument(document)).rejects.toThrow(message);
    expect(await database.getFirstAsync("SELECT 1 AS found FROM documents WHERE id = 'doc-1'")).toBeUndefined();
  });

  it('refuses a plain save over a document the editor wrote', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    const draft = await publishedDraft('doc-1', 'book-1', 'Text', T0);
    await database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, documentOf(), draft));
    await expect(store.saveDocument(documentOf({ body: 'Plain', updatedAt: T1 }))).rejects.toThrow('EDITOR_V2_WRITER_REQUIRED');
    expect((await store.getDocument('doc-1'))?.body).toBe('Text');
  });
});

describe('moving documents', () => {
  it('moves the row and writes the document and both books at the given time', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    await store.saveChapterPlan('book-2', { order: ['doc-9'], unnumbered: [] });
    await store.saveDocument(documentOf());
    await store.moveDocument('doc-1', 'book-2', T1);

    expect(await store.getDocument('doc-1')).toMatchObject({ bookId: 'book-2', updatedAt: T1, body: 'Text' });
    expect((await recordPayload(database, 'doc-1'))?.payload).toMatchObject({ bookId: 'book-2', body: 'Text' });
    const target = await recordPayload(database, 'book-2');
    expect(Object.keys(target?.payload as object)).toEqual(['chapterPlan', 'title', 'description']);
    expect(target?.updatedAt).toBe(T1);
    expect(await database.getAllAsync('SELECT id, updated_at FROM books ORDER BY id'))
      .toEqual([{ id: 'book-1', updated_at: T1 }, { id: 'book-2', updated_at: T1 }]);
  });

  it('does nothing within the same book and refuses unknown documents and books', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf());
    const before = await recordPayload(database, 'doc-1');
    await store.moveDocument('doc-1', 'book-1', T1);
    expect((await recordPayload(database, 'doc-1'))?.revision).toBe(before?.revision);
    await expect(store.moveDocument('missing', 'book-1', T1)).rejects.toThrow('Document does not exist');
    await expect(store.moveDocument('doc-1', 'book-9', T1)).rejects.toThrow('Every document must belong to an existing book');
  });

  it('carries a published editor draft along to the new book', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    const draft = await publishedDraft('doc-1', 'book-1', 'Text', T0);
    await database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, documentOf(), draft));
    await store.moveDocument('doc-1', 'book-2', T1);
    const record = await recordPayload(database, 'doc-1');
    expect(record?.payload).toMatchObject({ bookId: 'book-2', editorV2: { document: { bookId: 'book-2', updatedAt: T1 } } });
    expect(record?.entityType).toBe(SYNC_KINDS.document);
  });

  it.each([
    ['after the move has read the document', 'move'],
    ['before the move starts', 'save'],
  ])('keeps the newest body in the row and its record when a save lands %s', async (_case, first) => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    await store.saveDocument(documentOf({ body: 'Old' }));
    const save = () => store.saveDocument(documentOf({ body: 'Newest', updatedAt: T2 }));
    let racingSave: Promise<void> | undefined;
    const mover = watchedStore(database, (sql) => {
      if (first === 'move' && racingSave === undefined && readsBody(sql)) racingSave = save();
    });
    if (first === 'save') racingSave = save();
    await mover.moveDocument('doc-1', 'book-2', T1);
    await racingSave;
    const row = await database.getFirstAsync<{ body: string }>("SELECT body FROM documents WHERE id = 'doc-1'");
    expect(row?.body).toBe('Newest');
    expect((await recordPayload(database, 'doc-1'))?.payload).toMatchObject({ body: 'Newest' });
  });
});
