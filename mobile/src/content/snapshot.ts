import type { DatabaseHandle, SqlValue, TransactionHandle } from '@/database';
import { type DocumentListMetadata, documentListMetadata } from '@/listMetadata';
import { type Attachment, type Book, type DocumentRecord, assertManuscriptState } from '@/records';
import { isCount, isRecord } from '@/records/checks';
import { listBooks } from './books';
import type { ContentStoreContext } from './contentStoreContext';
import { reportLibraryPreparation } from './libraryPreparation';

/** Which documents a read covers: one document, one book's, the listed ones, or (none given) all. */
export interface DocumentFilter {
  readonly documentId?: string;
  readonly bookId?: string;
  readonly documentIds?: readonly string[];
}

/** What a snapshot covers and how much of each document it reads. */
export interface SnapshotOptions extends DocumentFilter {
  /** Leave books and attachments out even when no document or book is named. */
  readonly documentsOnly?: boolean;
  /** Documents without bodies, with their list metadata, manuscript stage and first image instead. */
  readonly metadataOnly?: boolean;
}

/** A document as lists show it: no body, its stored list summary, its manuscript stage and at most its first image. */
export type DocumentSummary = DocumentRecord & Partial<DocumentListMetadata> & { readonly manuscriptStage: number };

/** The library's content as one read: books, documents (full or summaries) and stored images. */
export interface ContentSnapshot {
  readonly books: Book[];
  readonly documents: DocumentRecord[];
  readonly attachments: Attachment[];
}

// The filter as a condition on the documents table named `table` (`d` by default); only the bound values come from the caller.
function filterSql(filter: DocumentFilter, table = 'd'): { sql: string; values: SqlValue[] } {
  if (filter.documentId !== undefined) return { sql: ` AND ${table}.id = ?`, values: [filter.documentId] };
  if (filter.bookId !== undefined) return { sql: ` AND ${table}.book_id = ?`, values: [filter.bookId] };
  if (filter.documentIds !== undefined) {
    return { sql: ` AND ${table}.id IN (SELECT value FROM json_each(?))`, values: [JSON.stringify(filter.documentIds)] };
  }
  return { sql: '', values: [] };
}

// Live documents: for a list of ids, told apart from trashed ones on the rows found by id ("+"), since the
// index of deletion times would otherwise lead SQLite to walk every live document in search of the few.
const liveCondition = (filter: DocumentFilter, table = 'd') => `${filter.documentIds !== undefined ? '+' : ''}${table}.deleted_at IS NULL`;

// Payloads are read with SQLite's JSON functions, so the record's copy of the body never leaves the database.
const payloadField = (path: string) =>
  `CASE WHEN json_valid(r.payload_json) THEN json_extract(r.payload_json, '${path}') END`;

// Live documents of live books with this replica's live record; binds the replica key.
const liveDocumentsFrom = (filter: DocumentFilter, extraJoin = '') => `
  FROM documents d
  JOIN books b ON b.id = d.book_id AND b.deleted_at IS NULL
  LEFT JOIN sync_records r ON r.replica_key = ? AND r.entity_id = d.id AND r.deleted_at IS NULL${extraJoin}
  WHERE ${liveCondition(filter)}`;

interface DocumentRow {
  id: string;
  book_id: string;
  title: string;
  created_at: string;
  updated_at: string;
  [column: string]: SqlValue;
}

async function readImages(reader: TransactionHandle, filter: DocumentFilter): Promise<Map<string, string[]>> {
  const { sql, values } = filterSql(filter);
  const rows = await reader.getAllAsync<{ document_id: string; content_hash: string }>(
    `SELECT da.document_id, da.content_hash FROM document_attachments da
     JOIN documents d ON d.id = da.document_id
     WHERE ${liveCondition(filter)}${sql}
     ORDER BY da.document_id, da.position`,
    values,
  );
  const images = new Map<string, string[]>();
  for (const row of rows) {
    const list = images.get(row.document_id);
    if (list === undefined) images.set(row.document_id, [row.content_hash]);
    else list.push(row.content_hash);
  }
  return images;
}

// Block lengths are carried, never relied upon: a value that is not a list of counts is left out.
function parseBlockLengths(text: SqlValue): number[] | undefined {
  if (typeof text !== 'string') return undefined;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every(isCount) ? value : undefined;
  } catch {
    return undefined;
  }
}

function parseManuscript(text: SqlValue): DocumentRecord['manuscript'] {
  if (typeof text !== 'string') return undefined;
  const value: unknown = JSON.parse(text);
  assertManuscriptState(value);
  return value;
}

/** The live documents of live books matching the filter, newest first, with bodies, manuscripts and images. */
export async function readDocuments(
  reader: TransactionHandle,
  context: ContentStoreContext,
  filter: DocumentFilter,
): Promise<DocumentRecord[]> {
  const { sql, values } = filterSql(filter);
  const rows = await reader.getAllAsync<DocumentRow & { body: string }>(
    `SELECT d.id, d.book_id, d.title, d.body, d.created_at, d.updated_at,
       CASE WHEN json_valid(r.payload_json) THEN json_type(r.payload_json, '$.editorV2') END AS editor_type,
       ${payloadField('$.manuscript')} AS manuscript,
       ${payloadField('$.blockLengths')} AS block_lengths
     ${liveDocumentsFrom(filter)}${sql}
     ORDER BY d.updated_at DESC`,
    [context.replicaKey, ...values],
  );
  const images = rows.length === 0 ? new Map<string, string[]>() : await readImages(reader, filter);
  return rows.map((row) => {
    const manuscript = parseManuscript(row.manuscript);
    const blockLengths = parseBlockLengths(row.block_lengths);
    return {
      id: row.id,
      ...(row.editor_type === 'object' ? { editorVersion: 2 as const } : {}),
      bookId: row.book_id,
      title: row.title,
      body: row.body,
      imageAttachmentIds: images.get(row.id) ?? [],
      ...(blockLengths !== undefined ? { blockLengths } : {}),
      ...(manuscript !== undefined ? { manuscript } : {}),
      createdAt: row.created_at,
      updatedAt: row.updated_at,
    };
  });
}

function parseListMetadata(text: SqlValue): Partial<DocumentListMetadata> {
  if (typeof text !== 'string') return {};
  try {
    const value: unknown = JSON.parse(text);
    return isRecord(value) ? (value as Partial<DocumentListMetadata>) : {};
  } catch {
    return {};
  }
}

/** The same documents as `readDocuments` without bodies: list metadata, manuscript stage and first image. */
export async function readDocumentSummaries(
  reader: TransactionHandle,
  context: ContentStoreContext,
  filter: DocumentFilter,
): Promise<DocumentSummary[]> {
  const { sql, values } = filterSql(filter);
  const rows = await reader.getAllAsync<DocumentRow>(
    `SELECT d.id, d.book_id, d.title, d.created_at, d.updated_at, m.payload_json AS metadata,
       ${payloadField('$.manuscript.stage')} AS stage
     ${liveDocumentsFrom(filter, '\n  LEFT JOIN document_list_metadata m ON m.document_id = d.id')}${sql}
     ORDER BY d.updated_at DESC`,
    [context.replicaKey, ...values],
  );
  const images = rows.length === 0 ? new Map<string, string[]>() : await readImages(reader, filter);
  return rows.map((row) => ({
    id: row.id,
    bookId: row.book_id,
    title: row.title,
    body: '',
    imageAttachmentIds: (images.get(row.id) ?? []).slice(0, 1),
    createdAt: row.created_at,
    updatedAt: row.updated_at,
    ...parseListMetadata(row.metadata),
    manuscriptStage: isCount(row.stage) ? row.stage : 0,
  }));
}

// Documents read together, and how many of them are summarised and stored per transaction. Each transaction of
// the database's storage is a commit of its own: one per document made a library of thousands take minutes, and
// one per hundred documents still spent more on commits than on the summaries.
const METADATA_BATCH = 100;
const WRITE_BATCH = 1_000;

// The fill running on each database: a second one waits for it, so the summaries are computed once.
const filling = new WeakMap<DatabaseHandle, Promise<void>>();

// What tells that nothing was written since it was read: the changes this connection made and the commits of
// any other connection to the file.
const UNCHANGED_MARKER_SQL = 'SELECT total_changes() AS changes, data_version AS version FROM pragma_data_version';

async function unchangedMarker(transaction: TransactionHandle): Promise<string> {
  return JSON.stringify(await transaction.getFirstAsync(UNCHANGED_MARKER_SQL));
}

// Bodies read in one transaction whose summaries are being computed while that transaction commits.
interface Summarising {
  readonly summaries: Promise<{ computed: [string, string][] } | { failure: unknown }>;
  readonly count: number;
  readonly last: string;
  readonly marker: string;
}

async function fillMissing(context: ContentStoreContext, filter: DocumentFilter): Promise<void> {
  const { sql, values } = filterSql(filter);
  const lacking = 'AND NOT EXISTS (SELECT 1 FROM document_list_metadata m WHERE m.document_id = d.id)';
  const counted = await context.database.getFirstAsync<{ missing: number }>(
    `SELECT count(*) AS missing FROM documents d WHERE ${liveCondition(filter)}${sql} ${lacking}`,
    values,
  );
  let total = Number(counted?.missing ?? 0);
  if (total === 0) return;
  let done = 0;
  // Every document up to this id has its summary stored (or was not lacking one).
  let after = '';
  let summarising: Summarising | null = null;
  const summarise = async (bodies: { id: string; body: string }[]): Promise<[string, string][]> => {
    const computed: [string, string][] = [];
    for (const document of bodies) {
      computed.push([document.id, JSON.stringify(await documentListMetadata(document.body))]);
      done += 1;
      if (computed.length % METADATA_BATCH === 0 || computed.length === bodies.length) reportLibraryPreparation({ done, total });
    }
    return computed;
  };
  try {
    reportLibraryPreparation({ done, total });
    for (let finished = false; !finished;) {
      // Each transaction stores the summaries of the bodies the one before read, and reads the next bodies, whose
      // summaries are computed while it commits. They are stored only if nothing was written in between: each
      // summary goes with the very body it was made from, and only the summaries go back to the database.
      await context.database.withExclusiveTransactionAsync(async (transaction) => {
        const previous = summarising;
        summarising = null;
        if (previous !== null) {
          const outcome = await previous.summaries;
          if ('failure' in outcome) throw outcome.failure;
          if (await unchangedMarker(transaction) === previous.marker) {
            await transaction.runAsync(
              `INSERT INTO document_list_metadata (document_id, payload_json)
               SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)`,
              [JSON.stringify(outcome.computed)],
            );
            after = previous.last;
          } else {
            // Written since: the same documents are read again, and counted again.
            total += previous.count;
          }
        }
        const bodies: { id: string; body: string }[] = [];
        while (bodies.length < WRITE_BATCH) {
          // Walked by id ("+" keeps the index of deletion times out), a batch reads its own rows only: by that
          // index, each batch read and sorted every live document, bodies and all, to keep a hundred.
          const batch = await transaction.getAllAsync<{ id: string; body: string }>(
            `SELECT d.id, d.body FROM documents d WHERE +d.deleted_at IS NULL${sql} ${lacking}
             AND d.id > ? ORDER BY d.id LIMIT ${METADATA_BATCH}`,
            [...values, bodies.at(-1)?.id ?? after],
          );
          bodies.push(...batch);
          if (batch.length < METADATA_BATCH) break;
        }
        if (bodies.length === 0) {
          finished = true;
          return;
        }
        // Documents written since the count may make more than it said.
        total = Math.max(total, done + bodies.length);
        const marker = await unchangedMarker(transaction);
        summarising = {
          summaries: summarise(bodies).then((computed) => ({ computed }), (failure: unknown) => ({ failure })),
          count: bodies.length,
          last: bodies[bodies.length - 1].id,
          marker,
        };
      });
    }
  } finally {
    reportLibraryPreparation(null);
  }
}

/**
 * Computes the list metadata that live documents matching the filter still lack (a library opened for the
 * first time after an upgrade lacks all of it), a thousand documents per transaction, telling how far it has
 * come. Each summary is stored only while its document still has the body it was made from. A fill already
 * running on the database is waited for first.
 */
export async function fillMissingListMetadata(context: ContentStoreContext, filter: DocumentFilter): Promise<void> {
  const running = filling.get(context.database);
  if (running !== undefined) await running.catch(() => undefined);
  const run = fillMissing(context, filter);
  filling.set(context.database, run);
  try {
    await run;
  } finally {
    if (filling.get(context.database) === run) filling.delete(context.database);
  }
}

/**
 * The summaries of the documents matching the filter, their missing list metadata computed first. Rows and
 * images are read in one transaction, so a save between the two reads cannot mix two versions.
 */
export async function summariesOf(context: ContentStoreContext, filter: DocumentFilter): Promise<DocumentSummary[]> {
  await fillMissingListMetadata(context, filter);
  return context.database.withExclusiveTransactionAsync((transaction) => readDocumentSummaries(transaction, context, filter));
}

async function readStoredAttachments(reader: TransactionHandle): Promise<Attachment[]> {
  const rows = await reader.getAllAsync<{ content_hash: string; mime_type: string; byte_size: number; created_at: string }>(
    'SELECT content_hash, mime_type, byte_size, created_at FROM attachments WHERE bytes IS NOT NULL ORDER BY content_hash',
  );
  return rows.map((row) => ({
    id: row.content_hash,
    contentHash: row.content_hash,
    mimeType: row.mime_type,
    byteSize: Number(row.byte_size),
    createdAt: row.created_at,
  }));
}

/**
 * The content in one read. Books and stored images come only with a whole-library snapshot; with
 * `metadataOnly` the missing list metadata is computed first and documents come as summaries.
 */
export async function getSnapshot(context: ContentStoreContext, options: SnapshotOptions = {}): Promise<ContentSnapshot> {
  const whole = options.documentId === undefined && options.bookId === undefined && options.documentIds === undefined
    && options.documentsOnly !== true;
  if (options.metadataOnly === true) await fillMissingListMetadata(context, options);
  // One transaction: the books, documents, their images and the stored attachments are of one moment.
  return context.database.withExclusiveTransactionAsync(async (transaction) => {
    const books = whole ? await listBooks(transaction, context) : [];
    const documents = options.metadataOnly === true
      ? await readDocumentSummaries(transaction, context, options)
      : await readDocuments(transaction, context, options);
    const attachments = whole ? await readStoredAttachments(transaction) : [];
    return { books, documents, attachments };
  });
}

/** The documents of a snapshot as list summaries: all of them, or one book's. */
export function listDocumentSummaries(context: ContentStoreContext, bookId?: string): Promise<DocumentSummary[]> {
  return summariesOf(context, bookId !== undefined ? { bookId } : {});
}
