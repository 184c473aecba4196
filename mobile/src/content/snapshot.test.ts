import { describe, expect, it, vi } from 'vitest';
import { serializeDiary } from '@/formats';
import type { DatabaseHandle } from '@/database';
import type { DocumentRecord } from '@/records';
import { libraryPreparationProgress, subscribeLibraryPreparation } from './libraryPreparation';
import { T0, seedBook, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();
const T1 = '2026-03-02T08:00:00.000Z';
const documentOf = (id: string, bookId: string, more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id, bookId, title: `Title ${id}`, body: `Body of ${id}`, imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

// Documents doc-0000, doc-0001, ... of book-1, each body "Words of" its number.
const seedNumberedDocuments = (database: DatabaseHandle, count: number) => database.runAsync(
  `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
   INSERT INTO documents (id, book_id, title, body, created_at, updated_at)
   SELECT printf('doc-%04d', i), 'book-1', 'Title ' || i, 'Words of ' || i, ?, ? FROM n`,
  [count - 1, T0, T0],
);

describe('snapshots', () => {
  it('holds books and stored images only for the whole library, and live documents of live books newest first', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    const image = await seedImageBytes(context);
    await store.saveDocument(documentOf('a', 'book-1', { imageAttachmentIds: [image] }));
    await store.saveDocument(documentOf('b', 'book-2', { updatedAt: T1 }));
    await store.saveDocument(documentOf('c', 'book-1'));
    await store.deleteDocument('c', T1);

    const whole = await store.getSnapshot();
    expect(whole.books.map((book) => book.id).sort()).toEqual(['book-1', 'book-2']);
    expect(whole.documents.map((document) => document.id)).toEqual(['b', 'a']);
    expect(whole.documents[1]).toEqual(documentOf('a', 'book-1', { imageAttachmentIds: [image] }));
    expect(whole.attachments).toEqual([{ id: image, contentHash: image, mimeType: 'image/png', byteSize: 3, createdAt: T0 }]);

    expect(await store.getSnapshot({ bookId: 'book-1' })).toMatchObject({ books: [], attachments: [], documents: [{ id: 'a' }] });
    expect((await store.getSnapshot({ documentsOnly: true })).books).toEqual([]);
    expect((await store.getSnapshot({ documentId: 'b' })).documents.map((document) => document.id)).toEqual(['b']);
  });

  it('lists summaries without bodies, with list metadata, manuscript stage and the first image only', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    const first = await seedImageBytes(context, new Uint8Array([1]));
    const second = await seedImageBytes(context, new Uint8Array([2]));
    await store.saveDocument(documentOf('diary', 'book-1', {
      body: serializeDiary({ entries: [{ date: '2026-03-01', text: 'Rain all day' }] }),
      imageAttachmentIds: [first, second],
      manuscript: { manuscriptId: 'diary', stage: 2 },
    }));
    const [summary] = await store.listDocumentSummaries('book-1');
    expect(summary).toMatchObject({ id: 'diary', body: '', imageAttachmentIds: [first], manuscriptStage: 2, writingType: 'diary' });
    expect(await store.listDocumentSummaries('book-9')).toEqual([]);
  });

  it('fills missing list metadata lazily, but only for a document that is still unchanged', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('a', 'book-1', { body: 'First words' }));
    await database.runAsync('DELETE FROM document_list_metadata');
    const [summary] = await store.listDocumentSummaries();
    expect(summary).toMatchObject({ previewText: 'First words', manuscriptStage: 0 });

    // The body changes while the summaries are made; whichever comes first, nothing stale is stored.
    const stored = async () => (await database.getAllAsync<{ payload_json: string }>('SELECT payload_json FROM document_list_metadata'))
      .map((row) => (JSON.parse(row.payload_json) as { previewText: string }).previewText);
    const change = (body: string) => database.runAsync('UPDATE documents SET body = ? WHERE id = ?', [body, 'a']);

    // Before the fill reads the body: the new body is summarised.
    await database.runAsync('DELETE FROM document_list_metadata');
    const before = store.listDocumentSummaries();
    await change('Changed before');
    expect((await before)[0].previewText).toBe('Changed before');
    expect(await stored()).toEqual(['Changed before']);

    // Once the fill has read and summarised it, before the summary is stored: the summary made from the old body
    // is dropped, and the new body is read and summarised.
    await database.runAsync('DELETE FROM document_list_metadata');
    let changing: Promise<unknown> | undefined;
    const stop = subscribeLibraryPreparation(() => {
      if (libraryPreparationProgress()?.done === 1) changing ??= change('Changed during');
    });
    const during = await store.listDocumentSummaries();
    stop();
    await changing;
    expect(during[0].previewText).toBe('Changed during');
    expect(await stored()).toEqual(['Changed during']);
  });

  it('fills a library lacking every summary, telling how far it came, once for callers at the same time', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    for (let index = 0; index < 250; index += 1) {
      await store.saveDocument(documentOf(`doc-${String(index).padStart(3, '0')}`, index % 5 === 0 ? 'book-2' : 'book-1', { body: `Words of ${index}` }));
    }
    await database.runAsync('DELETE FROM document_list_metadata');
    const seen: string[] = [];
    const stop = subscribeLibraryPreparation(() => {
      const progress = libraryPreparationProgress();
      seen.push(progress === null ? 'done' : `${progress.done}/${progress.total}`);
    });
    const transactions = vi.spyOn(database, 'withExclusiveTransactionAsync');
    const [all, book, again] = await Promise.all([store.listDocumentSummaries(), store.listDocumentSummaries('book-2'), store.listDocumentSummaries()]);
    stop();
    expect(all).toHaveLength(250);
    expect(book).toHaveLength(50);
    expect(again.find((summary) => summary.id === 'doc-249')).toMatchObject({ previewText: 'Words of 249' });
    expect(seen).toEqual(['0/250', '100/250', '200/250', '250/250', 'done']);
    // One transaction reads the 250 (up to a thousand go together), the next stores their summaries, then the
    // callers' three reads.
    expect(transactions).toHaveBeenCalledTimes(5);
    expect(await database.getFirstAsync('SELECT count(*) AS stored FROM document_list_metadata')).toEqual({ stored: 250 });
  });

  it('stores no summary of a body written after its thousand was read, in the first thousand or a later one', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedNumberedDocuments(database, 2100);
    // Writes that land just before the fill's second, third and fifth transactions: after a thousand was read and
    // summarised, before the summaries are stored. One is not a document at all.
    const writes = new Map<number, () => Promise<unknown>>([
      [2, () => database.runAsync('UPDATE documents SET body = ? WHERE id = ?', ['Rewritten first', 'doc-0999'])],
      [3, () => database.runAsync("UPDATE books SET title = 'Renamed' WHERE id = 'book-1'")],
      [5, () => database.runAsync('UPDATE documents SET body = ? WHERE id = ?', ['Rewritten later', 'doc-1500'])],
    ]);
    const transaction = database.withExclusiveTransactionAsync.bind(database);
    let calls = 0;
    vi.spyOn(database, 'withExclusiveTransactionAsync').mockImplementation(async (task) => {
      calls += 1;
      await writes.get(calls)?.();
      return transaction(task);
    });
    const summaries = await store.listDocumentSummaries();
    expect(calls).toBeGreaterThan(5);
    expect(summaries).toHaveLength(2100);
    expect(summaries.find((summary) => summary.id === 'doc-0999')).toMatchObject({ previewText: 'Rewritten first' });
    expect(summaries.find((summary) => summary.id === 'doc-1500')).toMatchObject({ previewText: 'Rewritten later' });
    // Every stored summary is its document's body as it is now.
    expect(await database.getFirstAsync(
      `SELECT count(*) AS stored, sum(json_extract(m.payload_json, '$.previewText') = d.body) AS matching
       FROM document_list_metadata m JOIN documents d ON d.id = m.document_id`,
    )).toEqual({ stored: 2100, matching: 2100 });
  });

  it('keeps the thousands stored before a fill was cut off, and the next list makes only the rest', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'book-1');
    await seedNumberedDocuments(database, 1050);
    // The second thousand's transaction fails at its last document.
    await database.execAsync(`CREATE TEMP TRIGGER cut_off BEFORE INSERT ON document_list_metadata WHEN new.document_id = 'doc-1049'
      BEGIN SELECT RAISE(ABORT, 'cut off'); END;`);
    await expect(store.listDocumentSummaries()).rejects.toThrow('cut off');
    expect(libraryPreparationProgress()).toBeNull();
    expect(await database.getFirstAsync('SELECT count(*) AS stored, max(document_id) AS last FROM document_list_metadata'))
      .toEqual({ stored: 1000, last: 'doc-0999' });

    await database.execAsync('DROP TRIGGER cut_off');
    const totals: number[] = [];
    const stop = subscribeLibraryPreparation(() => totals.push(libraryPreparationProgress()?.total ?? 0));
    const summaries = await store.listDocumentSummaries();
    stop();
    expect(summaries).toHaveLength(1050);
    expect(summaries.find((summary) => summary.id === 'doc-1049')).toMatchObject({ previewText: 'Words of 1049' });
    expect(Math.max(...totals)).toBe(50);
  });
});
