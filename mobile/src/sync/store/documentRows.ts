import type { TransactionHandle } from '@/database';
import { saveDocumentListMetadata } from '@/listMetadata';

/** Times of the mirror block: the document's creation, this write and, for a deletion, when it happened. */
export interface MirrorBlockTimes {
  readonly createdAt: string;
  readonly updatedAt: string;
  readonly deletedAt: string | null;
}

/**
 * Updates the mirror block "legacy:<id>" that carries the whole body as one paragraph for readers of the
 * block table, or inserts it when the document has no block at all.
 */
export async function writeMirrorBlock(
  transaction: TransactionHandle,
  documentId: string,
  body: string,
  times: MirrorBlockTimes,
): Promise<void> {
  const blockId = `legacy:${documentId}`;
  const updated = await transaction.runAsync(
    'UPDATE document_blocks SET content = ?, updated_at = ?, deleted_at = ?, revision = revision + 1 WHERE id = ?',
    [body, times.updatedAt, times.deletedAt, blockId],
  );
  if (updated.changes > 0) return;
  await transaction.runAsync(
    `INSERT INTO document_blocks (id, document_id, block_type, order_key, content, attributes_json, revision, created_at,
       updated_at, deleted_at)
     SELECT ?, ?, 'paragraph', 'a0', ?, '{}', 1, ?, ?, ?
     WHERE NOT EXISTS (SELECT 1 FROM document_blocks WHERE document_id = ?)`,
    [blockId, documentId, body, times.createdAt, times.updatedAt, times.deletedAt, documentId],
  );
}

/** True when the book has a row that is not in the trash. */
export async function hasLiveBookRow(reader: TransactionHandle, bookId: string): Promise<boolean> {
  const row = await reader.getFirstAsync('SELECT 1 AS found FROM books WHERE id = ? AND deleted_at IS NULL', [bookId]);
  return row !== undefined;
}

/** A live document's rows beside its own: list summary, mirror block and image rows. */
export async function writeLiveDocumentRows(
  transaction: TransactionHandle,
  document: { id: string; body: string; createdAt: string; updatedAt: string; imageAttachmentIds: readonly string[] },
): Promise<void> {
  await saveDocumentListMetadata(transaction, document.id, document.body);
  await writeMirrorBlock(transaction, document.id, document.body, {
    createdAt: document.createdAt,
    updatedAt: document.updatedAt,
    deletedAt: null,
  });
  await replaceDocumentAttachments(transaction, document.id, document.imageAttachmentIds);
}

/** Replaces the image rows listed under a document (or a snapshot) id by `hashes`, positions from 0. */
export async function replaceDocumentAttachments(
  transaction: TransactionHandle,
  ownerId: string,
  hashes: readonly string[],
): Promise<void> {
  await transaction.runAsync('DELETE FROM document_attachments WHERE document_id = ?', [ownerId]);
  await insertDocumentAttachments(transaction, ownerId, hashes);
}

/** Lists `hashes` under a document or snapshot id, positions from 0; rows already there stay. */
export async function insertDocumentAttachments(
  transaction: TransactionHandle,
  ownerId: string,
  hashes: readonly string[],
): Promise<void> {
  for (const [position, hash] of hashes.entries()) {
    await transaction.runAsync('INSERT OR IGNORE INTO document_attachments (document_id, content_hash, position) VALUES (?, ?, ?)', [
      ownerId,
      hash,
      position,
    ]);
  }
}
