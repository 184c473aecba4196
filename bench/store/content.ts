import { SqliteContentStore } from '../../mobile/src/content/SqliteContentStore';
import type { DatabaseHandle } from '../../mobile/src/database/databaseHandle';
import { resetLocalLibraryData } from '../../mobile/src/database/libraryMaintenance';
import { time } from './workload';

/** Milliseconds per operation of the content workload, with the size of what it worked on. */
export interface ContentTimings {
  search: number;
  open: number;
  openCached: number;
  save: number;
  libraryCharacters: number;
  documentWords: number;
}

const REPLICA = 'library:bench-content';
const DEVICE = 'device-bench';
const LIBRARY_DOCUMENTS = 10_000;
const DOCUMENT_UNITS = 2_000;
const BOOKS = 50;
const BATCH = 500;
const LARGE_DOCUMENT_WORDS = 100_000;
const LARGE_DOCUMENT = 'large-document';
/** The searched word: one library document in a thousand holds it, nothing else does. */
const NEEDLE = 'lighthouse';
const NOW = '2026-01-01T00:00:00.000Z';

const WORDS = (
  'the a of and to in was her his that with for had on at not but from they she which were said ' +
  'would there their all when been one what into could him over time down only about then after ' +
  'before river stone window morning letter garden silent winter harbour candle shadow road quiet'
).split(' ');

// A seeded stream of words, so every run and every configuration writes the same text.
function words(seed: number) {
  let state = (seed * 2654435761) % 4294967296;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return WORDS[state % WORDS.length];
  };
}

function libraryBody(index: number): string {
  const next = words(index + 1);
  let text = index % 1000 === 0 ? `${NEEDLE} ` : '';
  while (text.length < DOCUMENT_UNITS) text += text.length % 400 < 8 ? `${next()}.\n\n` : `${next()} `;
  return text.slice(0, DOCUMENT_UNITS);
}

/** A body of exactly `count` words in paragraphs of 80 words. */
function largeBody(count: number): string {
  const next = words(7);
  const paragraphs: string[] = [];
  for (let written = 0; written < count; written += 80) {
    paragraphs.push(Array.from({ length: Math.min(80, count - written) }, next).join(' '));
  }
  return paragraphs.join('\n\n');
}

// The library's rows go in directly, many to a transaction: only the measured operations go through the store.
async function fillLibrary(database: DatabaseHandle): Promise<number> {
  let characters = 0;
  await database.withExclusiveTransactionAsync(async (transaction) => {
    for (let book = 0; book < BOOKS; book += 1) {
      await transaction.runAsync('INSERT INTO books (id, title, description, created_at, updated_at) VALUES (?, ?, ?, ?, ?)', [
        `book-${book}`, `Book ${book}`, '', NOW, NOW,
      ]);
    }
  });
  for (let first = 0; first < LIBRARY_DOCUMENTS; first += BATCH) {
    await database.withExclusiveTransactionAsync(async (transaction) => {
      for (let index = first; index < first + BATCH; index += 1) {
        const body = libraryBody(index);
        characters += body.length;
        const updatedAt = new Date(Date.parse(NOW) + index * 1000).toISOString();
        await transaction.runAsync(
          'INSERT INTO documents (id, book_id, title, body, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
          [`doc-${index}`, `book-${index % BOOKS}`, `Chapter ${index}`, body, NOW, updatedAt],
        );
      }
    });
  }
  return characters;
}

/**
 * Empties the library tables of `database`, fills a library of 10,000 documents (about 20 million
 * characters), saves a 100,000-word document through the content store, then times through the store:
 * a search that finds ten documents, opening the large document with no cached copy (a new store each
 * time), opening it again from the open-document cache, and saving it.
 */
export async function contentWorkload(database: DatabaseHandle): Promise<ContentTimings> {
  await resetLocalLibraryData(database);
  const libraryCharacters = await fillLibrary(database);
  const store = new SqliteContentStore(database, REPLICA, DEVICE);
  const body = largeBody(LARGE_DOCUMENT_WORDS);
  const large = { id: LARGE_DOCUMENT, bookId: 'book-0', title: 'The long one', body, imageAttachmentIds: [], createdAt: NOW, updatedAt: NOW };
  await store.saveDocument(large);

  const found = await store.searchDocuments(NEEDLE);
  if (found.length !== LIBRARY_DOCUMENTS / 1000) throw new Error(`search found ${found.length} documents`);
  const search = await time(5, () => store.searchDocuments(NEEDLE));

  const open = await time(5, async () => {
    const opened = await new SqliteContentStore(database, REPLICA, DEVICE).getDocument(LARGE_DOCUMENT);
    if (opened?.body.length !== body.length) throw new Error('the large document did not open');
  });
  await store.getDocument(LARGE_DOCUMENT);
  const openCached = await time(50, () => store.getDocument(LARGE_DOCUMENT));

  const save = await time(3, (round) => store.saveDocument({
    ...large, body: `${body}\n\nRevision ${round}.`, updatedAt: new Date(Date.parse(NOW) + (round + 1) * 60_000).toISOString(),
  }));
  return { search, open, openCached, save, libraryCharacters, documentWords: LARGE_DOCUMENT_WORDS };
}
