import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { serializeDiary } from '@/formats';
import { SCHEDULER_MARKER } from '@/formats/scheduler';
import type { DocumentRecord } from '@/records';
import type { DocumentQuery } from './documentLists';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, openContentFixture, queryPlan, recordingDatabase, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();
const at = (minute: number) => new Date(Date.parse(T0) + minute * 60_000).toISOString();
const documentOf = (id: string, bookId: string, minute: number, body = `Body of ${id}`): DocumentRecord => ({
  id, bookId, title: `Title ${id}`, body, imageAttachmentIds: [], createdAt: at(minute), updatedAt: at(minute),
});
const DIARY = serializeDiary({ entries: [{ date: '2026-03-01', text: 'Rain all day' }] });
const SCHEDULER = `${SCHEDULER_MARKER}\n`;

describe('library lists', () => {
  it.each([
    { name: 'every live document of the listed books, newest first', query: { bookIds: ['b1', 'b2'] }, ids: ['e', 'd', 'c', 'b', 'a'] },
    { name: 'one book', query: { bookIds: ['b2'] }, ids: ['d', 'b'] },
    { name: 'no book', query: { bookIds: [] }, ids: [] },
    { name: 'from a time on, bounds included', query: { bookIds: ['b1', 'b2'], from: at(3) }, ids: ['e', 'd', 'c'] },
    { name: 'up to a time, bounds included', query: { bookIds: ['b1', 'b2'], to: at(2) }, ids: ['b', 'a'] },
    { name: 'a writing type', query: { bookIds: ['b1', 'b2'], writingType: 'diary' as const }, ids: ['d', 'a'] },
    { name: 'a writing type in one book', query: { bookIds: ['b1'], writingType: 'diary' as const }, ids: ['a'] },
    { name: 'a writing type no document has', query: { bookIds: ['b1', 'b2'], writingType: 'world' as const }, ids: [] },
  ])('$name', async ({ query, ids }) => {
    const { store, context } = fixture();
    await seedBook(context, 'b1');
    await seedBook(context, 'b2');
    await store.saveDocument(documentOf('a', 'b1', 1, DIARY));
    await store.saveDocument(documentOf('b', 'b2', 2));
    await store.saveDocument(documentOf('c', 'b1', 3, SCHEDULER));
    await store.saveDocument(documentOf('d', 'b2', 4, DIARY));
    await store.saveDocument(documentOf('e', 'b1', 5));
    await store.saveDocument(documentOf('trashed', 'b1', 6, DIARY));
    await store.deleteDocument('trashed', at(7));

    expect(await store.listDocumentIds(query)).toEqual(ids);
    expect(await store.countDocuments(query)).toBe(ids.length);
    expect((await store.listDocumentTimes(query)).map((time) => time.updatedAt).sort().reverse())
      .toEqual(ids.map((id) => at(Number('abcde'.indexOf(id)) + 1)));
    const page = await store.listDocumentPage(query, { limit: 2, offset: 1 });
    expect(page.map((summary) => summary.id)).toEqual(ids.slice(1, 3));
    expect(page.every((summary) => summary.body === '' && typeof summary.previewText === 'string')).toBe(true);
  });

  it('counts each book\'s live documents and knows its newest time', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'b1');
    await seedBook(context, 'b2');
    await store.saveDocument(documentOf('a', 'b1', 1));
    await store.saveDocument(documentOf('b', 'b1', 9));
    await store.saveDocument(documentOf('c', 'b1', 20));
    await store.deleteDocument('c', at(21));
    await store.saveDocument(documentOf('d', 'b2', 4));
    expect((await store.listBookActivity()).sort((x, y) => x.bookId.localeCompare(y.bookId))).toEqual([
      { bookId: 'b1', documentCount: 2, latestUpdatedAt: at(9) },
      { bookId: 'b2', documentCount: 1, latestUpdatedAt: at(4) },
    ]);
  });

  it('finds by writing type the documents a store written before list summaries left without one', async () => {
    const { connection, database } = fixture();
    const store = new SqliteContentStore(database, REPLICA, DEVICE);
    await seedBook({ database, replicaKey: REPLICA, deviceId: DEVICE }, 'b1');
    await store.saveDocument(documentOf('diary', 'b1', 1, DIARY));
    await store.saveDocument(documentOf('plain', 'b1', 2));
    await database.runAsync('DELETE FROM document_list_metadata');
    // A new store (a new start of the program) computes what is missing before its first list by type.
    const later = new SqliteContentStore(database, REPLICA, DEVICE);
    expect(await later.listDocumentIds({ bookIds: ['b1'], writingType: 'diary' })).toEqual(['diary']);
    expect(await database.getFirstAsync('SELECT COUNT(*) AS n FROM document_list_metadata')).toEqual({ n: 2 });
    // Whether anything is missing is told by the indexes alone.
    const check = await connection.getAllAsync<{ detail: string }>(
      'EXPLAIN QUERY PLAN SELECT (SELECT COUNT(*) FROM documents) AS documents, (SELECT COUNT(*) FROM document_list_metadata) AS summaries');
    expect(check.map((row) => row.detail).join('; ')).not.toMatch(/SCAN (documents|document_list_metadata)(?! USING COVERING)/);
  });

  it('reads a page\'s rows, summaries and images by their ids, never walking the library', async () => {
    const { store, context, connection, database } = fixture();
    await seedBook(context, 'b1');
    for (let minute = 1; minute <= 4; minute += 1) await store.saveDocument(documentOf(`d${minute}`, 'b1', minute));
    await database.runAsync('DELETE FROM document_list_metadata');
    const recording = recordingDatabase(database);
    await new SqliteContentStore(recording.database, REPLICA, DEVICE).listDocumentPage({ bookIds: ['b1'] }, { limit: 2 });
    const byIds = recording.statements.filter((statement) => /json_each/.test(statement.sql) && /d\.id IN/.test(statement.sql));
    expect(byIds.length).toBeGreaterThanOrEqual(3);
    for (const statement of byIds) expect(await queryPlan(connection, statement)).toMatch(/SEARCH d USING INDEX sqlite_autoindex_documents_1 \(id=\?\)/);
  });

  it('fills the list summary of the rows of a page only', async () => {
    const { store, context, database } = fixture();
    await seedBook(context, 'b1');
    for (let minute = 1; minute <= 4; minute += 1) await store.saveDocument(documentOf(`d${minute}`, 'b1', minute, `Words ${minute}`));
    await database.runAsync('DELETE FROM document_list_metadata');
    const [newest] = await store.listDocumentPage({ bookIds: ['b1'] }, { limit: 1 });
    expect(newest).toMatchObject({ id: 'd4', previewText: 'Words 4' });
    expect(await database.getAllAsync('SELECT document_id FROM document_list_metadata')).toEqual([{ document_id: 'd4' }]);
  });

  it.each([
    { list: 'a count', read: (store: SqliteContentStore) => store.countDocuments({ bookIds: ['b1'], from: at(1), to: at(9) }), index: /COVERING INDEX documents_deleted_/, sorts: false },
    { list: 'times', read: (store: SqliteContentStore) => store.listDocumentTimes({ bookIds: ['b1'], from: at(1) }), index: /COVERING INDEX documents_deleted_/, sorts: false },
    { list: 'the newest ids', read: (store: SqliteContentStore) => store.listDocumentIds({ bookIds: ['b1'] }, { limit: 3 }), index: /INDEX documents_deleted_updated_idx/, sorts: false },
    { list: 'recent ids', read: (store: SqliteContentStore) => store.listDocumentIds({ bookIds: ['b1'], from: at(1), to: at(9) }, { limit: 3 }), index: /INDEX documents_deleted_updated_idx/, sorts: false },
    { list: 'each book\'s activity', read: (store: SqliteContentStore) => store.listBookActivity(), index: /COVERING INDEX documents_deleted_book_idx/, sorts: false },
    { list: 'a writing type', read: (store: SqliteContentStore) => store.listDocumentIds({ bookIds: ['b1'], writingType: 'diary' }, { limit: 1 }), index: /INDEX document_list_metadata_type_idx/, sorts: true },
  ])('reads $list by index, never by the documents\' rows', async ({ read, index, sorts }) => {
    const { connection, database } = fixture();
    const recording = recordingDatabase(database);
    await read(new SqliteContentStore(recording.database, REPLICA, DEVICE));
    const plan = await queryPlan(connection, recording.statements[recording.statements.length - 1]);
    expect(plan).toMatch(index);
    expect(plan).not.toMatch(/SCAN (d|documents)\b(?! USING COVERING)/);
    // Only the few documents of a writing type are sorted; a list by time follows its index.
    expect(/TEMP B-TREE/.test(plan)).toBe(sorts);
  });
});

// A library of random documents, some trashed, some in books that are not listed, some of a writing type.
const libraries = fc.array(fc.record({
  book: fc.integer({ min: 0, max: 2 }),
  minute: fc.integer({ min: 0, max: 30 }),
  diary: fc.boolean(),
  trashed: fc.boolean(),
}), { maxLength: 14 });
const queries = fc.record({
  books: fc.subarray([0, 1, 2]),
  from: fc.option(fc.integer({ min: 0, max: 30 }), { nil: undefined }),
  to: fc.option(fc.integer({ min: 0, max: 30 }), { nil: undefined }),
  diary: fc.boolean(),
});

describe('library lists against the whole library', () => {
  it('list, count and time exactly the documents a filter over every summary finds, pages without overlap', async () => {
    await fc.assert(fc.asyncProperty(libraries, queries, async (documents, chosen) => {
      const { store, context, connection } = await openContentFixture();
      try {
        for (const book of [0, 1, 2]) await seedBook(context, `b${book}`);
        for (const [index, document] of documents.entries()) {
          await store.saveDocument(documentOf(`d${index}`, `b${document.book}`, document.minute, document.diary ? DIARY : `Plain ${index}`));
          if (document.trashed) await store.deleteDocument(`d${index}`, at(40));
        }
        const query: DocumentQuery = {
          bookIds: chosen.books.map((book) => `b${book}`),
          ...(chosen.from !== undefined ? { from: at(chosen.from) } : {}),
          ...(chosen.to !== undefined ? { to: at(chosen.to) } : {}),
          ...(chosen.diary ? { writingType: 'diary' as const } : {}),
        };
        const expected = (await store.listDocumentSummaries()).filter((summary) => query.bookIds.includes(summary.bookId)
          && (query.from === undefined || summary.updatedAt >= query.from) && (query.to === undefined || summary.updatedAt <= query.to)
          && (!chosen.diary || summary.writingType === 'diary'));
        const ids = await store.listDocumentIds(query);
        expect([...ids].sort()).toEqual(expected.map((summary) => summary.id).sort());
        expect(ids.map((id) => expected.find((summary) => summary.id === id)?.updatedAt))
          .toEqual(expected.map((summary) => summary.updatedAt).sort().reverse());
        expect(await store.countDocuments(query)).toBe(expected.length);
        expect((await store.listDocumentTimes(query)).map((time) => `${time.bookId} ${time.updatedAt}`).sort())
          .toEqual(expected.map((summary) => `${summary.bookId} ${summary.updatedAt}`).sort());
        const paged = [];
        for (let offset = 0; offset < ids.length + 3; offset += 3) paged.push(...await store.listDocumentIds(query, { limit: 3, offset }));
        expect(paged).toEqual(ids);
      } finally {
        connection.close();
      }
    }), { numRuns: 25 });
  });
});
