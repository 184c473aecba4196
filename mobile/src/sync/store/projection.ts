import type { TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft } from '@/editor/drafts';
import { saveDocumentListMetadata } from '@/listMetadata';
import { RECENT_DAY_CHOICES } from '@/preferences';
import { assertBookCharacters, assertManuscriptSnapshot, assertManuscriptState } from '@/records';
import { isRecord } from '@/records/checks';
import { SyncError } from '../errors';
import { MERGED_COPY_DEVICE, removeMergedRow } from './copyMerge';
import { insertDocumentAttachments, replaceDocumentAttachments, writeMirrorBlock } from './documentRows';
import { persistEditorV2Draft } from './editorDraftStorage';
import { writePreferencesRow } from './preferencesRow';
import {
  hydrateCompatibleProseStates,
  isDraftConsistent,
  projectCompatibleProseState,
  queueCompatibleProseDeletion,
} from './proseCompatibility';
import { PREFERENCES_ENTITY_ID, SYNC_KINDS, type SyncEntity, carriesEditorDraft } from './syncEntity';

const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);
const isOptionalText = (value: unknown) => value === undefined || typeof value === 'string';

// Purge times are kept in the application's ISO form so they compare as text with every other time. A
// deletion time SQLite cannot read would give no purge time and the item would stay in the trash for
// ever; it is purged 30 days after its deletion arrived here instead.
const PURGE_AT_SQL = `CASE WHEN ? IS NULL THEN NULL ELSE COALESCE(
  strftime('%Y-%m-%dT%H:%M:%fZ', ?, '+30 days'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+30 days')) END`;
const KEEP_PURGE_SQL = (table: string) =>
  `purge_at = CASE WHEN excluded.deleted_at IS NULL THEN NULL ELSE COALESCE(${table}.purge_at, excluded.purge_at) END`;

function contentPayload(entity: SyncEntity): Record<string, unknown> {
  if (!isRecord(entity.payload)) throw corrupt('Content entity payload is invalid');
  return entity.payload;
}

async function projectBook(transaction: TransactionHandle, entity: SyncEntity): Promise<void> {
  const payload = contentPayload(entity);
  if (typeof payload.title !== 'string' || !isOptionalText(payload.description) || !isOptionalText(payload.coverAttachmentId)) {
    throw corrupt('Book payload is invalid');
  }
  if (payload.characters !== undefined) {
    try {
      assertBookCharacters(payload.characters);
    } catch {
      throw corrupt('Book characters are invalid');
    }
  }
  const deletedAt = entity.deletedAt ?? null;
  await transaction.runAsync(
    `INSERT INTO books (id, title, description, cover_attachment_id, created_at, updated_at, deleted_at, purge_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ${PURGE_AT_SQL})
     ON CONFLICT (id) DO UPDATE SET title = excluded.title, description = excluded.description,
       cover_attachment_id = excluded.cover_attachment_id, updated_at = excluded.updated_at,
       deleted_at = excluded.deleted_at, ${KEEP_PURGE_SQL('books')}`,
    [
      entity.entityId,
      payload.title,
      (payload.description as string | undefined) ?? '',
      (payload.coverAttachmentId as string | undefined) ?? null,
      entity.createdAt,
      entity.updatedAt,
      deletedAt,
      deletedAt,
      deletedAt,
    ],
  );
}

async function projectSnapshot(transaction: TransactionHandle, entity: SyncEntity): Promise<void> {
  const snapshot = entity.payload;
  assertManuscriptSnapshot(snapshot);
  await transaction.runAsync('INSERT OR IGNORE INTO manuscript_snapshots (id, document_id, payload_json) VALUES (?, ?, ?)', [
    snapshot.id,
    snapshot.documentId,
    JSON.stringify(snapshot),
  ]);
  await insertDocumentAttachments(transaction, snapshot.id, snapshot.imageAttachmentIds);
}

interface DocumentFields {
  bookId: string;
  title: string;
  body: string;
  imageAttachmentIds: string[];
}

function checkedDocument(entity: SyncEntity): { fields: DocumentFields; draft?: EditorV2Draft } {
  const payload = contentPayload(entity);
  let draft: EditorV2Draft | undefined;
  if (carriesEditorDraft(entity)) {
    const candidate = payload.editorV2;
    assertEditorV2Draft(candidate);
    if (!isDraftConsistent(candidate, entity, entity.deletedAt === undefined)) {
      throw corrupt('Editor document projection is inconsistent');
    }
    draft = candidate;
  }
  if (payload.manuscript !== undefined) assertManuscriptState(payload.manuscript);
  const { bookId, title, body, imageAttachmentIds: images } = payload;
  if (
    typeof bookId !== 'string' || bookId === '' || typeof title !== 'string' || typeof body !== 'string' ||
    !Array.isArray(images) || !images.every((id) => typeof id === 'string')
  ) {
    throw corrupt('Document payload is invalid');
  }
  return { fields: { bookId, title, body, imageAttachmentIds: images as string[] }, ...(draft ? { draft } : {}) };
}

async function projectDocument(transaction: TransactionHandle, replicaKey: string, entity: SyncEntity): Promise<void> {
  const { fields, draft } = checkedDocument(entity);
  const deletedAt = entity.deletedAt ?? null;
  await transaction.runAsync(
    `INSERT INTO documents (id, book_id, title, body, created_at, updated_at, deleted_at, purge_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ${PURGE_AT_SQL})
     ON CONFLICT (id) DO UPDATE SET book_id = excluded.book_id, title = excluded.title, body = excluded.body,
       updated_at = excluded.updated_at, deleted_at = excluded.deleted_at, ${KEEP_PURGE_SQL('documents')}`,
    [entity.entityId, fields.bookId, fields.title, fields.body, entity.createdAt, entity.updatedAt, deletedAt, deletedAt, deletedAt],
  );
  await saveDocumentListMetadata(transaction, entity.entityId, fields.body);
  if (draft !== undefined) await persistEditorV2Draft(transaction, replicaKey, draft);
  await queueCompatibleProseDeletion(transaction, replicaKey, entity);
  await hydrateCompatibleProseStates(transaction, replicaKey, entity.entityId);
  await writeMirrorBlock(transaction, entity.entityId, fields.body, { createdAt: entity.createdAt, updatedAt: entity.updatedAt, deletedAt });
  await replaceDocumentAttachments(transaction, entity.entityId, fields.imageAttachmentIds);
}

async function projectAttachment(transaction: TransactionHandle, entity: SyncEntity): Promise<void> {
  const { contentHash, mimeType, byteSize } = contentPayload(entity);
  if (typeof contentHash !== 'string' || typeof mimeType !== 'string' || typeof byteSize !== 'number') {
    throw corrupt('Attachment payload is invalid');
  }
  // The bytes arrive separately; bytes already here stay.
  await transaction.runAsync(
    `INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending) VALUES (?, ?, ?, NULL, ?, 0)
     ON CONFLICT (content_hash) DO UPDATE SET mime_type = excluded.mime_type, byte_size = excluded.byte_size`,
    [contentHash, mimeType, byteSize, entity.createdAt],
  );
}

async function projectPreferences(transaction: TransactionHandle, entity: SyncEntity): Promise<void> {
  const payload = contentPayload(entity);
  if (entity.entityId !== PREFERENCES_ENTITY_ID) return;
  const validDays = payload.recentDays === undefined || (RECENT_DAY_CHOICES as readonly number[]).includes(Number(payload.recentDays));
  if (typeof payload.recentDaysSyncEnabled !== 'boolean' || !validDays) throw corrupt('User preferences payload is invalid');
  await writePreferencesRow(transaction, payload, entity.updatedAt);
}

/**
 * Brings the content tables in line with a stored record (remote or merged): books, documents with
 * their drafts, snapshots, attachments and preferences; prose records go to the local drafts.
 */
export async function projectSyncRecord(transaction: TransactionHandle, replicaKey: string, entity: SyncEntity): Promise<void> {
  if (await projectCompatibleProseState(transaction, replicaKey, entity)) return;
  if (entity.deletedAt !== undefined && entity.deviceId === MERGED_COPY_DEVICE) {
    if (entity.entityType === SYNC_KINDS.document) await queueCompatibleProseDeletion(transaction, replicaKey, entity);
    if (await removeMergedRow(transaction, entity)) return;
  }
  switch (entity.entityType) {
    case SYNC_KINDS.book:
      return projectBook(transaction, entity);
    case SYNC_KINDS.snapshot:
      return projectSnapshot(transaction, entity);
    case SYNC_KINDS.document:
      return projectDocument(transaction, replicaKey, entity);
    case SYNC_KINDS.attachment:
      return projectAttachment(transaction, entity);
    case SYNC_KINDS.preferences:
      return projectPreferences(transaction, entity);
    default:
      return undefined;
  }
}
