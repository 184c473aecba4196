import type { SqlValue, TransactionHandle } from '@/database';
import { type Attachment, assertAttachment, attachmentPayload } from '@/records';
import { check } from '@/records/checks';
import { sha256Hex } from '@/storage/randomness';
import { SYNC_KINDS } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { hasAttachmentBytes } from './documentWrite';
import { writeContentRecord } from './recordWrite';
import { currentTime, isoTime } from './storeTimes';

/** An image that is staged for upload but no longer needed, and whether this replica already uploaded it. */
export interface CleanupCandidate {
  readonly contentHash: string;
  readonly remoteUploaded: boolean;
}

// True when something still shows the image whose hash is `hash` (a column or "?"; binds nothing else):
// a document's image row, an editor reference, a live book's cover, or a character illustration in the
// record of a book whose row exists.
const referencedSql = (hash: string) => `(
  EXISTS (SELECT 1 FROM document_attachments da WHERE da.content_hash = ${hash})
  OR EXISTS (SELECT 1 FROM editor_v2_all_attachment_refs er WHERE er.content_hash = ${hash})
  OR EXISTS (SELECT 1 FROM books bc WHERE bc.deleted_at IS NULL AND bc.cover_attachment_id = ${hash})
  OR EXISTS (SELECT 1 FROM sync_records br JOIN books bk ON bk.id = br.entity_id
             JOIN json_each(CASE WHEN json_valid(br.payload_json) THEN br.payload_json ELSE '{}' END, '$.characters') ch
             WHERE br.entity_type = '${SYNC_KINDS.book}'
               AND CASE WHEN ch.type = 'object' THEN json_extract(ch.value, '$.illustrationAttachmentId') END = ${hash}))`;

async function isReferenced(reader: TransactionHandle, contentHash: string): Promise<boolean> {
  const bound: SqlValue[] = [contentHash, contentHash, contentHash, contentHash];
  return (await reader.getFirstAsync(`SELECT 1 AS found WHERE ${referencedSql('?')}`, bound)) !== undefined;
}

/**
 * Stores image bytes under their SHA-256 and writes the image record, in one transaction. Bytes already
 * stored are kept; a discarded image becomes live again.
 */
export async function saveAttachment(
  context: ContentStoreContext,
  bytes: Uint8Array,
  mimeType: string,
  time: string = currentTime(),
): Promise<Attachment> {
  const contentHash = await sha256Hex(bytes);
  const attachment: Attachment = { id: contentHash, contentHash, mimeType, byteSize: bytes.length, createdAt: isoTime(time) };
  assertAttachment(attachment);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      `INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending, uploaded_at, discarded_at)
       VALUES (?, ?, ?, ?, ?, 1, NULL, NULL)
       ON CONFLICT (content_hash) DO UPDATE SET
         pending = CASE WHEN attachments.bytes IS NULL THEN 1 ELSE attachments.pending END,
         bytes = COALESCE(attachments.bytes, excluded.bytes),
         discarded_at = NULL`,
      [contentHash, mimeType, bytes.length, bytes, attachment.createdAt],
    );
    await writeContentRecord(transaction, context, {
      entityId: contentHash,
      entityType: SYNC_KINDS.attachment,
      createdAt: attachment.createdAt,
      updatedAt: attachment.createdAt,
      payload: { ...attachmentPayload(attachment) },
    });
  });
  return attachment;
}

/** True when the image's bytes are stored on this device. */
export function hasAttachmentContent(context: ContentStoreContext, contentHash: string): Promise<boolean> {
  return hasAttachmentBytes(context.database, contentHash);
}

/** The image's bytes and type, when the bytes are stored. */
export async function getAttachmentContent(
  context: ContentStoreContext,
  contentHash: string,
): Promise<{ bytes: Uint8Array; mimeType: string } | undefined> {
  const row = await context.database.getFirstAsync<{ bytes: Uint8Array; mime_type: string }>(
    'SELECT bytes, mime_type FROM attachments WHERE content_hash = ? AND bytes IS NOT NULL',
    [contentHash],
  );
  return row === undefined ? undefined : { bytes: row.bytes, mimeType: row.mime_type };
}

/** Marks an image nothing refers to as discarded at `time`. */
export async function discardUnreferencedAttachment(
  context: ContentStoreContext,
  contentHash: string,
  time: string = currentTime(),
): Promise<void> {
  const discardedAt = isoTime(time);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    check(!(await isReferenced(transaction, contentHash)), 'A referenced attachment cannot be discarded');
    await transaction.runAsync('UPDATE attachments SET discarded_at = ? WHERE content_hash = ?', [discardedAt, contentHash]);
  });
}

// This replica's pending image record that the provider never acknowledged; binds the replica key.
const STAGED_RECORD_SQL = `r.replica_key = ? AND r.entity_type = '${SYNC_KINDS.attachment}' AND r.pending = 1
  AND r.acknowledged_provider_version IS NULL AND r.base_provider_version IS NULL`;

/**
 * Images staged by this replica and never acknowledged that nothing refers to and that were discarded,
 * or uploaded by this replica, at or before the cut-off.
 */
export async function listAttachmentCleanupCandidates(context: ContentStoreContext, cutoff: string): Promise<CleanupCandidate[]> {
  const until = isoTime(cutoff);
  const rows = await context.database.getAllAsync<{ content_hash: string; uploaded: number }>(
    `SELECT a.content_hash,
       EXISTS (SELECT 1 FROM blob_uploads u WHERE u.replica_key = ? AND u.content_hash = a.content_hash) AS uploaded
     FROM attachments a
     JOIN sync_records r ON r.entity_id = a.content_hash AND ${STAGED_RECORD_SQL}
     WHERE (a.discarded_at <= ?
            OR EXISTS (SELECT 1 FROM blob_uploads u WHERE u.replica_key = ? AND u.content_hash = a.content_hash
                       AND u.uploaded_at <= ?))
       AND NOT ${referencedSql('a.content_hash')}
     ORDER BY a.content_hash`,
    [context.replicaKey, context.replicaKey, until, context.replicaKey, until],
  );
  return rows.map((row) => ({ contentHash: row.content_hash, remoteUploaded: Number(row.uploaded) === 1 }));
}

/** Deletes an unreferenced staged image: this replica's unacknowledged record, its upload rows and its bytes. */
export async function deleteStagedAttachment(context: ContentStoreContext, contentHash: string): Promise<void> {
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    check(!(await isReferenced(transaction, contentHash)), 'A referenced attachment cannot be deleted from staging');
    await transaction.runAsync(`DELETE FROM sync_records AS r WHERE r.entity_id = ? AND ${STAGED_RECORD_SQL}`, [
      contentHash,
      context.replicaKey,
    ]);
    await transaction.runAsync('DELETE FROM blob_uploads WHERE content_hash = ?', [contentHash]);
    await transaction.runAsync('DELETE FROM attachments WHERE content_hash = ?', [contentHash]);
  });
}

/** Every image hash a switch of cloud must carry over: kept images, document and editor references, and all covers. */
export async function listAttachmentHashesForCloudSwitch(context: ContentStoreContext): Promise<string[]> {
  const rows = await context.database.getAllAsync<{ content_hash: string }>(
    `SELECT content_hash FROM attachments WHERE discarded_at IS NULL
     UNION SELECT content_hash FROM document_attachments
     UNION SELECT content_hash FROM editor_v2_all_attachment_refs
     UNION SELECT cover_attachment_id FROM books WHERE cover_attachment_id IS NOT NULL
     ORDER BY 1`,
  );
  return rows.map((row) => row.content_hash);
}
