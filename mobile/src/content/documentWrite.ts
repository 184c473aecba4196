import type { TransactionHandle } from '@/database';
import type { EditorV2Draft } from '@/editor/drafts';
import { type DocumentRecord, type ManuscriptState, assertDocument, documentPayload } from '@/records';
import { check, isRecord } from '@/records/checks';
import { SYNC_KINDS, hasLiveBookRow, writeLiveDocumentRows } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { documentVersion } from './documentVersion';
import { buildRecordEnvelope, readContentRecord, writeRecord } from './recordWrite';

/** What a document write leaves behind: the document as stored and its new version. */
export interface WrittenDocument {
  /** The document's `updatedAt`, a colon and the change id of its new record. */
  readonly version: string;
  readonly document: DocumentRecord;
  /** The editor draft stored with the record, when the write carried one. */
  readonly draft?: EditorV2Draft;
}

const sameManuscript = (stored: ManuscriptState, given: ManuscriptState) =>
  stored.manuscriptId === given.manuscriptId &&
  stored.stage === given.stage &&
  stored.basedOnVersionId === given.basedOnVersionId;

/** True when the attachment's bytes are stored on this device. */
export async function hasAttachmentBytes(reader: TransactionHandle, contentHash: string): Promise<boolean> {
  const row = await reader.getFirstAsync('SELECT 1 AS found FROM attachments WHERE content_hash = ? AND bytes IS NOT NULL', [
    contentHash,
  ]);
  return row !== undefined;
}

/**
 * Writes a document inside the caller's transaction: its row (reviving a trashed one), list summary,
 * mirror block, image rows and pending record. A draft is given only by the editor; a document the
 * editor owns cannot be written without one. A stored manuscript is kept when the document brings none.
 */
export async function writeDocument(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  document: DocumentRecord,
  draft?: EditorV2Draft,
): Promise<WrittenDocument> {
  assertDocument(document);
  const existing = await readContentRecord(transaction, context, document.id);
  const storedPayload = existing?.entity.payload;
  const storedManuscript = isRecord(storedPayload) && isRecord(storedPayload.manuscript)
    ? (storedPayload.manuscript as unknown as ManuscriptState)
    : undefined;
  if (storedManuscript !== undefined && document.manuscript !== undefined) {
    check(sameManuscript(storedManuscript, document.manuscript), 'MANUSCRIPT_CHANGED');
  }
  const manuscript = document.manuscript ?? storedManuscript;
  const { editorVersion: _shown, ...fields } = document;
  const written: DocumentRecord = {
    ...fields,
    imageAttachmentIds: [...document.imageAttachmentIds],
    ...(manuscript !== undefined ? { manuscript } : {}),
  };
  const entity = await buildRecordEnvelope(context, existing, {
    entityId: document.id,
    entityType: SYNC_KINDS.document,
    createdAt: document.createdAt,
    updatedAt: document.updatedAt,
    payload: { ...documentPayload(written, draft) },
  });

  check(await hasLiveBookRow(transaction, document.bookId), 'Every document must belong to an existing book');
  for (const hash of written.imageAttachmentIds) {
    check(await hasAttachmentBytes(transaction, hash), `Document attachment does not exist: ${hash}`);
  }
  await transaction.runAsync(
    `INSERT INTO documents (id, book_id, title, body, created_at, updated_at, deleted_at, purge_at)
     VALUES (?, ?, ?, ?, ?, ?, NULL, NULL)
     ON CONFLICT (id) DO UPDATE SET book_id = excluded.book_id, title = excluded.title, body = excluded.body,
       updated_at = excluded.updated_at, deleted_at = NULL, purge_at = NULL`,
    [written.id, written.bookId, written.title, written.body, written.createdAt, written.updatedAt],
  );
  await writeLiveDocumentRows(transaction, written);
  await writeRecord(transaction, context, entity, existing);
  const storedDraft = (entity.payload as { editorV2?: EditorV2Draft }).editorV2;
  return {
    version: documentVersion(written.updatedAt, entity.changeId),
    document: draft !== undefined ? { ...written, editorVersion: 2 } : written,
    ...(storedDraft !== undefined ? { draft: storedDraft } : {}),
  };
}
