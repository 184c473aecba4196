// Conflict copies that show nothing of their own: a copy of a book or document whose visible content came to
// equal its original's (or an older copy's of the same original) is merged away, so a writer never has to
// clean up identical copies. Every device that meets the same state writes the same deletion.
import type { TransactionHandle } from '@/database';
import { queueCompatibleProseDeletion } from './proseCompatibility';
import { SYNC_KINDS, type SyncEntity } from './syncEntity';
import { deletionContentHash, derivedUuid } from './syncHashes';
import { readSyncRecord, writeSyncRecord } from './syncRow';

/** The device id of the deletion that merges a copy into its original; such a deletion removes the row. */
export const MERGED_COPY_DEVICE = 'merged-copy';

const CONFLICT_PREFIX = 'conflict:';

/** The id of the entity a conflict copy was made of, or undefined for an id that is no copy. */
export function copiedEntityId(copyId: string): string | undefined {
  if (!copyId.startsWith(CONFLICT_PREFIX)) return undefined;
  let seed: string;
  try {
    seed = decodeURIComponent(copyId.slice(CONFLICT_PREFIX.length));
  } catch {
    return undefined;
  }
  const colon = seed.lastIndexOf(':');
  return colon > 0 ? seed.slice(0, colon) : undefined;
}

interface VisibleRow {
  id: string;
  shown: string;
  holds: number;
  [column: string]: string | number;
}

// What a writer sees of each live book (title, description, cover) and of each live document (book, title,
// body, pictures in order); `holds` says whether documents were put in a book.
const VISIBLE_SQL = {
  [SYNC_KINDS.book]: `SELECT b.id, json_array(b.title, b.description, b.cover_attachment_id) AS shown,
      EXISTS (SELECT 1 FROM documents d WHERE d.book_id = b.id) AS holds
    FROM books b WHERE b.deleted_at IS NULL`,
  [SYNC_KINDS.document]: `SELECT d.id, json_array(d.book_id, d.title, d.body,
      (SELECT json_group_array(a.content_hash) FROM (SELECT content_hash FROM document_attachments WHERE document_id = d.id ORDER BY position) a)) AS shown,
      0 AS holds
    FROM documents d WHERE d.deleted_at IS NULL`,
} as const;

/** The deletion that merges `copy` away: the same on every device that merges it. */
async function mergingDeletion(copy: SyncEntity): Promise<SyncEntity> {
  const deletedAt = copy.updatedAt;
  return {
    schemaVersion: 1,
    entityId: copy.entityId,
    entityType: copy.entityType,
    revision: copy.revision + 1,
    changeId: await derivedUuid(`merged-copy:${copy.changeId}:${copy.contentHash}`),
    deviceId: MERGED_COPY_DEVICE,
    createdAt: copy.createdAt,
    updatedAt: deletedAt,
    deletedAt,
    contentHash: await deletionContentHash(copy.payload, deletedAt),
    ...(copy.payload !== undefined ? { payload: copy.payload } : {}),
  };
}

/**
 * Removes the row of a merged copy, which leaves no trace in the trash; answers false for a book copy that
 * holds documents here (they were put in it meanwhile), which is then trashed like any deleted book.
 */
export async function removeMergedRow(transaction: TransactionHandle, entity: SyncEntity): Promise<boolean> {
  if (entity.entityType === SYNC_KINDS.document) {
    await transaction.runAsync('DELETE FROM document_attachments WHERE document_id = ?', [entity.entityId]);
    await transaction.runAsync('DELETE FROM documents WHERE id = ?', [entity.entityId]);
    return true;
  }
  const removed = await transaction.runAsync(
    'DELETE FROM books WHERE id = ? AND NOT EXISTS (SELECT 1 FROM documents WHERE book_id = ?)',
    [entity.entityId, entity.entityId],
  );
  return removed.changes > 0 || (await transaction.getFirstAsync('SELECT 1 AS found FROM books WHERE id = ?', [entity.entityId])) === undefined;
}

/**
 * Merges every live conflict copy of a book or document whose visible content equals that of its live
 * original, or of another live copy of the same original with a smaller id: writes the copy's merging
 * deletion as pending and removes its row. A book copy that holds documents is the writer's own and stays.
 * Answers how many copies were merged.
 */
export async function mergeIdenticalCopies(transaction: TransactionHandle, replicaKey: string): Promise<number> {
  let merged = 0;
  for (const kind of [SYNC_KINDS.document, SYNC_KINDS.book] as const) {
    const rows = await transaction.getAllAsync<VisibleRow>(`${VISIBLE_SQL[kind]} ORDER BY 1`);
    const shown = new Map(rows.map((row) => [row.id, row.shown]));
    // Per original: the ids that show each content, the original first, then copies in id order.
    const keepers = new Map<string, string>();
    for (const row of rows) {
      const original = copiedEntityId(row.id);
      if (original === undefined) continue;
      const key = `${original}\u0000${row.shown}`;
      const keeper = shown.get(original) === row.shown ? original : keepers.get(key);
      if (keeper === undefined || Number(row.holds) !== 0) {
        keepers.set(key, keeper ?? row.id);
        continue;
      }
      const stored = await readSyncRecord(transaction, replicaKey, row.id);
      if (stored === undefined || stored.entity.deletedAt !== undefined || stored.entity.entityType !== kind) continue;
      // An original still at the very version the copy was made of is about to be replaced by the version
      // that won elsewhere: the copy is what keeps its text.
      if (keeper === original && (await readSyncRecord(transaction, replicaKey, original))?.entity.changeId === stored.entity.changeId) continue;
      const deletion = await mergingDeletion(stored.entity);
      const base = stored.baseProviderVersion ?? stored.acknowledgedProviderVersion;
      await writeSyncRecord(transaction, replicaKey, deletion, { pending: true, ...(base !== undefined ? { baseProviderVersion: base } : {}) });
      if (kind === SYNC_KINDS.document) await queueCompatibleProseDeletion(transaction, replicaKey, deletion);
      await removeMergedRow(transaction, deletion);
      merged += 1;
    }
  }
  return merged;
}
