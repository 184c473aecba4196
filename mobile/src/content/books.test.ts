import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n';
import type { Book } from '@/records';
import { readSyncRecord, writeSyncRecord } from '@/sync/store';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, queryPlan, recordingDatabase, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();
const T1 = '2026-03-02T08:00:00.000Z';
const bookOf = (more: Partial<Book> = {}): Book => ({ id: 'book-1', title: 'Novel', createdAt: T0, updatedAt: T0, ...more });
const character = (id: string, illustration?: string) => ({
  id, name: `Name ${id}`, alias: `alias-${id}`, ...(illustration !== undefined ? { illustrationAttachmentId: illustration } : {}),
});

async function storedPayload(id: string) {
  return fixture().database.withExclusiveTransactionAsync(async (t) => (await readSyncRecord(t, REPLICA, id))?.entity.payload);
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

describe('books', () => {
  it('saves and reads a book with its characters, and lists books newest first', async () => {
    const { store, context } = fixture();
    const image = await seedImageBytes(context);
    await store.saveBook(bookOf({ coverAttachmentId: image, characters: [character('c1', image)] }));
    await store.saveBook(bookOf({ id: 'book-2', title: 'Later', updatedAt: T1 }));
    expect(await store.getBook('book-1')).toEqual({
      id: 'book-1', title: 'Novel', description: '', coverAttachmentId: image, characters: [character('c1', image)],
      createdAt: T0, updatedAt: T0,
    });
    expect((await store.listBooks()).map((book) => book.id)).toEqual(['book-2', 'book-1']);
    expect(Object.keys((await storedPayload('book-1')) as object)).toEqual(['title', 'description', 'coverAttachmentId', 'characters']);
  });

  it('finds each book\'s record by its key, never walking the replica\'s records with the documents\' bodies', async () => {
    const { store, database, connection } = fixture();
    await store.saveBook(bookOf());
    const recording = recordingDatabase(database);
    const reader = new SqliteContentStore(recording.database, REPLICA, DEVICE);
    await reader.listBooks();
    await reader.getBook('book-1');
    expect(recording.statements).toHaveLength(2);
    for (const statement of recording.statements) {
      expect(await queryPlan(connection, statement)).toMatch(/SEARCH r USING INDEX sqlite_autoindex_sync_records_1 \(replica_key=\? AND entity_id=\?\)/);
    }
  });

  it('keeps a stored chapter plan on save; only saveChapterPlan replaces it and moves the time forward', async () => {
    const { store } = fixture();
    const stored = { order: ['a'], unnumbered: [] };
    await store.saveBook(bookOf({ chapterPlan: stored }));
    await store.saveBook(bookOf({ title: 'Renamed', chapterPlan: { order: ['b'], unnumbered: [] } }));
    expect(await store.getBook('book-1')).toMatchObject({ title: 'Renamed', chapterPlan: stored });

    const replaced = { order: ['b', 'a'], unnumbered: ['b'] };
    await store.saveChapterPlan('book-1', replaced);
    const book = await store.getBook('book-1');
    expect(book?.chapterPlan).toEqual(replaced);
    expect(Date.parse(book?.updatedAt ?? '')).toBeGreaterThan(Date.parse(T0));
    await expect(store.saveChapterPlan('book-1', { order: ['x', 'x'], unnumbered: [] })).rejects.toThrow('Invalid chapter plan');
    await store.deleteBook('book-1', T1);
    await expect(store.saveChapterPlan('book-1', replaced)).rejects.toThrow('Book does not exist');
  });

  it.each([
    ['a cover', bookOf({ coverAttachmentId: 'aa'.repeat(32) }), 'Book cover attachment does not exist'],
    ['a character illustration', bookOf({ characters: [character('c1', 'aa'.repeat(32))] }), 'Character illustration does not exist'],
  ])('refuses %s that names no stored image, and writes nothing', async (_case, book, message) => {
    const { store, database } = fixture();
    await expect(store.saveBook(book)).rejects.toThrow(message);
    expect(await database.getFirstAsync('SELECT 1 AS found FROM books')).toBeUndefined();
  });

  it('accepts a stored cover and illustration again after their image rows went', async () => {
    const { store, context, database } = fixture();
    const image = await seedImageBytes(context);
    await store.saveBook(bookOf({ coverAttachmentId: image, characters: [character('c1', image)] }));
    await database.runAsync('DELETE FROM attachments');
    await store.saveBook(bookOf({ title: 'Again', coverAttachmentId: image, characters: [character('c1', image)] }));
    await expect(store.saveBook(bookOf({ characters: [character('c2', image)] }))).rejects.toThrow('Character illustration does not exist');
  });

  it('titles a recovered book as recovered writing in the list only, and hides books whose record is a deletion', async () => {
    const { store, database } = fixture();
    await store.saveBook(bookOf());
    await store.saveBook(bookOf({ id: 'book-2' }));
    await database.withExclusiveTransactionAsync(async (t) => {
      const record = await readSyncRecord(t, REPLICA, 'book-1');
      const entity = record!.entity;
      await writeSyncRecord(t, REPLICA, { ...entity, payload: { ...(entity.payload as object), recoveredFromBookId: 'book-1' } }, { pending: true });
      const other = (await readSyncRecord(t, REPLICA, 'book-2'))!.entity;
      await writeSyncRecord(t, REPLICA, { ...other, deletedAt: T1 }, { pending: true });
    });
    expect((await store.listBooks()).map((book) => book.title)).toEqual(['Novel (recovered writing)']);
    expect((await store.getBook('book-1'))?.title).toBe('Novel');
    expect(await store.getBook('book-2')).toBeUndefined();
  });
});
