import type { TransactionHandle } from '@/database';
import type { ContentStoreContext } from './contentStoreContext';

/** The text that keys a stored document: its row's `updated_at`, a colon and its record's change id (or nothing). */
export function documentVersion(updatedAt: string, changeId: string | null | undefined): string {
  return `${updatedAt}:${changeId ?? ''}`;
}

/**
 * The version of a live document of a live book, read with one small query and no body; undefined when
 * the document is trashed, purged, unknown or its book is not live.
 */
export async function readLiveDocumentVersion(
  reader: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
): Promise<string | undefined> {
  const row = await reader.getFirstAsync<{ updated_at: string; change_id: string | null }>(
    `SELECT d.updated_at, r.change_id FROM documents d
     JOIN books b ON b.id = d.book_id AND b.deleted_at IS NULL
     LEFT JOIN sync_records r ON r.replica_key = ? AND r.entity_id = d.id
     WHERE d.id = ? AND d.deleted_at IS NULL`,
    [context.replicaKey, documentId],
  );
  return row === undefined ? undefined : documentVersion(row.updated_at, row.change_id);
}
