import type { TransactionHandle } from '@/database';
import { check } from '@/records/checks';
import { createUuid } from '@/storage/randomness';
import { type StoredSyncRecord, SYNC_KINDS, type SyncEntity, deletionContentHash } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { readContentRecord, writeRecord } from './recordWrite';
import { currentTime, daysAfter, isoTime } from './storeTimes';

/** Days a deleted item stays in the trash unless the caller says otherwise. */
export const DEFAULT_RETENTION_DAYS = 30;

/** The deletion of a stored record at `deletedAt`: it keeps the payload and creation time and takes the next revision. */
export async function deletionEnvelope(
  context: ContentStoreContext,
  stored: StoredSyncRecord,
  deletedAt: string,
  schemaVersion: number = stored.entity.schemaVersion,
): Promise<SyncEntity> {
  const { entity } = stored;
  return {
    schemaVersion,
    entityId: entity.entityId,
    entityType: entity.entityType,
    revision: entity.revision + 1,
    changeId: createUuid(),
    deviceId: context.deviceId,
    createdAt: entity.createdAt,
    updatedAt: deletedAt,
    deletedAt,
    contentHash: await deletionContentHash(entity.payload, deletedAt),
    ...(entity.payload !== undefined ? { payload: entity.payload } : {}),
  };
}

// A deletion at `time` (in the store's ISO form) and the purge time `days` later.
function trashTimes(time: string, days: number): { deletedAt: string; purgeAt: string } {
  const deletedAt = isoTime(time);
  return { deletedAt, purgeAt: daysAfter(deletedAt, days) };
}

async function trashRow(
  transaction: TransactionHandle,
  table: 'books' | 'documents',
  id: string,
  deletedAt: string,
  purgeAt: string,
): Promise<void> {
  await transaction.runAsync(`UPDATE ${table} SET deleted_at = ?, purge_at = ?, updated_at = ? WHERE id = ?`, [
    deletedAt,
    purgeAt,
    deletedAt,
    id,
  ]);
}

/** Moves a document to the trash until `time` plus the retention, and writes its deletion record. */
export async function deleteDocument(
  context: ContentStoreContext,
  documentId: string,
  time: string = currentTime(),
  retentionDays: number = DEFAULT_RETENTION_DAYS,
): Promise<void> {
  const { deletedAt, purgeAt } = trashTimes(time, retentionDays);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const stored = await readContentRecord(transaction, context, documentId);
    check(stored?.entity.entityType === SYNC_KINDS.document, 'Document does not exist');
    const entity = await deletionEnvelope(context, stored, deletedAt);
    await trashRow(transaction, 'documents', documentId, deletedAt, purgeAt);
    await writeRecord(transaction, context, entity, stored);
  });
}

/**
 * Moves a book and every live document in it to the trash with one time and purge time, writing the
 * deletion records of the book and of those documents that have a record in this replica.
 */
export async function deleteBook(
  context: ContentStoreContext,
  bookId: string,
  time: string = currentTime(),
  retentionDays: number = DEFAULT_RETENTION_DAYS,
): Promise<void> {
  const { deletedAt, purgeAt } = trashTimes(time, retentionDays);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const stored = await readContentRecord(transaction, context, bookId);
    check(stored?.entity.entityType === SYNC_KINDS.book, 'Book does not exist');
    const bookEntity = await deletionEnvelope(context, stored, deletedAt, 1);
    const documents = await transaction.getAllAsync<{ id: string }>(
      'SELECT id FROM documents WHERE book_id = ? AND deleted_at IS NULL ORDER BY id',
      [bookId],
    );
    const documentDeletions: { entity: SyncEntity; record: StoredSyncRecord }[] = [];
    for (const { id } of documents) {
      const record = await readContentRecord(transaction, context, id);
      if (record !== undefined) documentDeletions.push({ entity: await deletionEnvelope(context, record, deletedAt), record });
    }
    for (const { id } of documents) await trashRow(transaction, 'documents', id, deletedAt, purgeAt);
    for (const { entity, record } of documentDeletions) await writeRecord(transaction, context, entity, record);
    await trashRow(transaction, 'books', bookId, deletedAt, purgeAt);
    await writeRecord(transaction, context, bookEntity, stored);
  });
}
