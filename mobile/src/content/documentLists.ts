import type { SqlValue } from '@/database';
import { LIST_WRITING_TYPE_SQL } from '@/database/schema';
import type { StructuredWritingType } from '@/formats/writingTypes';
import type { ContentStoreContext } from './contentStoreContext';
import { type DocumentSummary, fillMissingListMetadata, summariesOf } from './snapshot';

// The library's lists read only what they show. Every query here runs on the indexes of the live documents
// (by time and book, by book and time, by writing type), never on the documents' rows, which hold their
// bodies: a count or the newest few rows cost the same whatever the library's size, but for the rows read.

/** Which live documents a library list covers. */
export interface DocumentQuery {
  /** Only documents of these books: the books the list shows (live, and not locked where that matters). */
  readonly bookIds: readonly string[];
  /** Only documents changed at or after this time (an ISO text; times are compared as text). */
  readonly from?: string;
  /** Only documents changed at or before this time (an ISO text). */
  readonly to?: string;
  /** Only documents whose stored list summary names this writing type. */
  readonly writingType?: StructuredWritingType;
}

/** A stretch of a list: at most `limit` rows after the first `offset`. */
export interface DocumentPage {
  readonly limit: number;
  readonly offset?: number;
}

/** A live document's book and time, as activity is counted. */
export interface DocumentTime {
  readonly bookId: string;
  readonly updatedAt: string;
}

/** The live documents of one book: how many, and the newest one's time. */
export interface BookActivity {
  readonly bookId: string;
  readonly documentCount: number;
  readonly latestUpdatedAt: string;
}

// The query as conditions on the documents table `d` (and, for a writing type, its list summary `m`);
// only bound values come from the caller. A list in time order keeps the books out of the index's choice
// ("+"): walked by time, it stops at its last row, where a walk by book would gather and sort every row.
function conditions(query: DocumentQuery, ordered = false): { join: string; where: string; values: SqlValue[] } {
  let where = ` AND ${ordered ? '+' : ''}d.book_id IN (SELECT value FROM json_each(?))`;
  const values: SqlValue[] = [JSON.stringify(query.bookIds)];
  if (query.from !== undefined) {
    where += ' AND d.updated_at >= ?';
    values.push(query.from);
  }
  if (query.to !== undefined) {
    where += ' AND d.updated_at <= ?';
    values.push(query.to);
  }
  if (query.writingType === undefined) return { join: '', where, values };
  values.push(query.writingType);
  const type = LIST_WRITING_TYPE_SQL.replaceAll('payload_json', 'm.payload_json');
  return { join: ' JOIN document_list_metadata m ON m.document_id = d.id', where: `${where} AND ${type} = ?`, values };
}

// Newest first; equal times in the index's own order, so that pages of one list never overlap.
const NEWEST_FIRST = 'ORDER BY d.updated_at DESC, d.book_id DESC, d.rowid DESC';

// Stores written before list summaries existed lack some until the documents are listed. A list by writing
// type finds only documents with a summary, so the first one of each store computes every missing summary.
// Whether any is missing is told by the indexes alone: every summary belongs to a document.
const summariesComplete = new WeakMap<ContentStoreContext, Promise<void>>();

async function completeListMetadata(context: ContentStoreContext): Promise<void> {
  const counts = await context.database.getFirstAsync<{ documents: number; summaries: number }>(
    'SELECT (SELECT COUNT(*) FROM documents) AS documents, (SELECT COUNT(*) FROM document_list_metadata) AS summaries',
  );
  if (Number(counts?.summaries) < Number(counts?.documents)) await fillMissingListMetadata(context, {});
}

function listMetadataComplete(context: ContentStoreContext, query: DocumentQuery): Promise<void> {
  if (query.writingType === undefined) return Promise.resolve();
  let done = summariesComplete.get(context);
  if (done === undefined) {
    done = completeListMetadata(context).catch((failure: unknown) => {
      summariesComplete.delete(context);
      throw failure;
    });
    summariesComplete.set(context, done);
  }
  return done;
}

/** The ids of the query's documents, newest first: all of them, or one page. */
export async function listDocumentIds(context: ContentStoreContext, query: DocumentQuery, page?: DocumentPage): Promise<string[]> {
  await listMetadataComplete(context, query);
  const { join, where, values } = conditions(query, true);
  const limit = page === undefined ? '' : ' LIMIT ? OFFSET ?';
  const rows = await context.database.getAllAsync<{ id: string }>(
    `SELECT d.id FROM documents d${join} WHERE d.deleted_at IS NULL${where} ${NEWEST_FIRST}${limit}`,
    page === undefined ? values : [...values, page.limit, page.offset ?? 0],
  );
  return rows.map((row) => row.id);
}

/** One page of the query's documents as list summaries, newest first. */
export async function listDocumentPage(context: ContentStoreContext, query: DocumentQuery, page: DocumentPage): Promise<DocumentSummary[]> {
  const ids = await listDocumentIds(context, query, page);
  if (ids.length === 0) return [];
  const position = new Map(ids.map((id, index) => [id, index]));
  const summaries = await summariesOf(context, { documentIds: ids });
  // A document saved between the two reads keeps its place in the page it was listed in.
  return summaries.sort((a, b) => (position.get(a.id) ?? 0) - (position.get(b.id) ?? 0));
}

/** How many documents the query covers. */
export async function countDocuments(context: ContentStoreContext, query: DocumentQuery): Promise<number> {
  await listMetadataComplete(context, query);
  const { join, where, values } = conditions(query);
  const row = await context.database.getFirstAsync<{ count: number }>(
    `SELECT COUNT(*) AS count FROM documents d${join} WHERE d.deleted_at IS NULL${where}`,
    values,
  );
  return Number(row?.count ?? 0);
}

/** The book and time of each document the query covers, in no particular order. */
export async function listDocumentTimes(context: ContentStoreContext, query: DocumentQuery): Promise<DocumentTime[]> {
  await listMetadataComplete(context, query);
  const { join, where, values } = conditions(query);
  const rows = await context.database.getAllAsync<{ book_id: string; updated_at: string }>(
    `SELECT d.book_id, d.updated_at FROM documents d${join} WHERE d.deleted_at IS NULL${where}`,
    values,
  );
  return rows.map((row) => ({ bookId: row.book_id, updatedAt: row.updated_at }));
}

/** For every book holding live documents, how many it holds and the newest one's time. */
export async function listBookActivity(context: ContentStoreContext): Promise<BookActivity[]> {
  const rows = await context.database.getAllAsync<{ book_id: string; count: number; latest: string }>(
    'SELECT book_id, COUNT(*) AS count, MAX(updated_at) AS latest FROM documents WHERE deleted_at IS NULL GROUP BY book_id',
  );
  return rows.map((row) => ({ bookId: row.book_id, documentCount: Number(row.count), latestUpdatedAt: row.latest }));
}
