import type { TransactionHandle } from '@/database';
import type { DocumentRecord } from '@/records';
import { SYNC_KINDS } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';

/** The stored text of a live document that the editor's optimistic checks compare against. */
export interface LiveDocumentState {
  readonly body: string;
  readonly title: string;
  readonly bookId: string;
  readonly updatedAt: string;
}

const LIVE_ROW_SQL = `SELECT d.body, d.title, d.book_id, d.updated_at FROM documents d
  JOIN books b ON b.id = d.book_id AND b.deleted_at IS NULL`;
const LIVE_RECORD_SQL = `JOIN sync_records r ON r.replica_key = ? AND r.entity_id = d.id AND r.entity_type = ?
  AND r.deleted_at IS NULL`;

/**
 * The row of a live document of a live book, or undefined. With `requireLiveRecord` the document must
 * also have a live document record in this replica.
 */
export async function readLiveDocumentState(
  reader: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
  requireLiveRecord: boolean,
): Promise<LiveDocumentState | undefined> {
  const row = await reader.getFirstAsync<{ body: string; title: string; book_id: string; updated_at: string }>(
    `${LIVE_ROW_SQL} ${requireLiveRecord ? LIVE_RECORD_SQL : ''} WHERE d.id = ? AND d.deleted_at IS NULL`,
    requireLiveRecord ? [context.replicaKey, SYNC_KINDS.document, documentId] : [documentId],
  );
  return row === undefined ? undefined : { body: row.body, title: row.title, bookId: row.book_id, updatedAt: row.updated_at };
}

/** True when a document has the live state's body, title, book and update time. */
export function matchesLiveState(state: LiveDocumentState, document: DocumentRecord | undefined): boolean {
  return (
    document !== undefined &&
    document.body === state.body &&
    document.title === state.title &&
    document.bookId === state.bookId &&
    document.updatedAt === state.updatedAt
  );
}

/** The same value by JSON text, the form in which drafts and payloads are hashed and compared. */
export { sameJsonText } from '@/sync/store';
