import type { TransactionHandle } from '@/database';
import { type BookPayload, recoveredBookPayload } from '@/records';
import { isRecord } from '@/records/checks';
import { SyncError } from '../errors';
import { hasLiveBookRow } from './documentRows';
import { projectSyncRecord } from './projection';
import { SYNC_KINDS, type SyncEntity } from './syncEntity';
import { derivedUuid, hashJson } from './syncHashes';
import { pendingOver, readSyncRecord, writeSyncRecord } from './syncRow';

const TRASHED_BOOKS_SQL = `
  SELECT DISTINCT b.id FROM books b
  JOIN documents d ON d.book_id = b.id AND d.deleted_at IS NULL
  JOIN sync_records r ON r.replica_key = ? AND r.entity_id = d.id
  WHERE b.deleted_at IS NOT NULL`;

async function booksToRecover(transaction: TransactionHandle, replicaKey: string, trigger?: SyncEntity): Promise<string[]> {
  let rows: { id: string }[];
  if (trigger === undefined) {
    rows = await transaction.getAllAsync(`${TRASHED_BOOKS_SQL} ORDER BY b.id`, [replicaKey]);
  } else if (trigger.entityType === SYNC_KINDS.book) {
    // A book that arrives trashed is revived only for local edits still waiting to be uploaded.
    rows = await transaction.getAllAsync(`${TRASHED_BOOKS_SQL} AND b.id = ? AND r.pending = 1`, [replicaKey, trigger.entityId]);
  } else {
    rows = await transaction.getAllAsync(`${TRASHED_BOOKS_SQL} AND b.id IN (SELECT book_id FROM documents WHERE id = ?)`, [
      replicaKey,
      trigger.entityId,
    ]);
  }
  return rows.map((row) => String(row.id));
}

async function reviveBook(transaction: TransactionHandle, replicaKey: string, bookId: string): Promise<void> {
  if (await hasLiveBookRow(transaction, bookId)) return;
  const stored = await readSyncRecord(transaction, replicaKey, bookId);
  if (stored === undefined) throw new SyncError('corrupt-remote-data', 'Deleted book recovery metadata is missing');
  const { deletedAt: _deletedAt, ...old } = stored.entity;
  const payload = recoveredBookPayload((isRecord(old.payload) ? old.payload : {}) as BookPayload, bookId);
  const contentHash = await hashJson(payload);
  // Derived from the old change and the new content, so every device that revives this book agrees.
  const changeId = await derivedUuid(`recovered-book-change:${old.changeId}:${contentHash}`);
  const revived: SyncEntity = {
    ...old,
    payload,
    contentHash,
    changeId,
    deviceId: `recovery:${changeId}`,
    revision: old.revision + 1,
  };
  await writeSyncRecord(transaction, replicaKey, revived, pendingOver(stored));
  await projectSyncRecord(transaction, replicaKey, revived);
}

/**
 * Brings back trashed books that still hold live documents of this replica (all of them, or those the
 * trigger record concerns) and returns how many were found; other trigger kinds find none.
 */
export async function recoverDeletedBooks(
  transaction: TransactionHandle,
  replicaKey: string,
  trigger?: SyncEntity,
): Promise<number> {
  if (trigger !== undefined && trigger.entityType !== SYNC_KINDS.book && trigger.entityType !== SYNC_KINDS.document) return 0;
  const bookIds = await booksToRecover(transaction, replicaKey, trigger);
  for (const bookId of bookIds) await reviveBook(transaction, replicaKey, bookId);
  return bookIds.length;
}
