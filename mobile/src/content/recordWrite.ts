import type { TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft, ensure } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { isRecord } from '@/records/checks';
import { createUuid } from '@/storage/randomness';
import {
  SYNC_KINDS,
  type StoredSyncRecord,
  type SyncEntity,
  payloadContentHash,
  pendingOver,
  persistEditorV2Draft,
  preferencesContentHash,
  queueCompatibleProseDeletion,
  queueCompatibleProseState,
  readSyncRecord,
  writeSyncRecord,
} from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { sameJsonText } from './liveDocumentState';

/** The parts of a record that a content write decides; the envelope adds revision, change id, device and hash. */
export interface RecordInput {
  readonly entityId: string;
  readonly entityType: string;
  readonly createdAt: string;
  readonly updatedAt: string;
  readonly payload: Record<string, unknown>;
}

/** This replica's record of an entity, or undefined. */
export function readContentRecord(
  reader: TransactionHandle,
  context: ContentStoreContext,
  entityId: string,
): Promise<StoredSyncRecord | undefined> {
  return readSyncRecord(reader, context.replicaKey, entityId);
}

/** True when a stored record belongs to the prose editor: schema 2, or a payload with an editor draft. */
export function isEditorRecord(record: StoredSyncRecord | undefined): boolean {
  if (record === undefined) return false;
  return record.entity.schemaVersion >= 2 || (isRecord(record.entity.payload) && isRecord(record.entity.payload.editorV2));
}

// A draft travelling with a document write follows the write's book, title, time and manuscript.
function alignedDraft(draft: EditorV2Draft, payload: Record<string, unknown>, updatedAt: string): EditorV2Draft {
  const document = draft.document as DocumentRecord;
  ensure(document.body === payload.body, 'INVALID_EDITOR_V2_PROJECTION');
  const manuscript = payload.manuscript;
  const differs =
    document.updatedAt !== updatedAt ||
    document.bookId !== payload.bookId ||
    document.title !== payload.title ||
    !sameJsonText(document.manuscript, manuscript);
  if (!differs) return draft;
  return {
    ...draft,
    revision: draft.revision + 1,
    minReaderVersion: 2,
    minWriterVersion: 2,
    document: {
      ...document,
      bookId: payload.bookId as string,
      title: payload.title as string,
      updatedAt,
      ...(manuscript !== undefined ? { manuscript: manuscript as DocumentRecord['manuscript'] } : {}),
    },
  };
}

/**
 * Builds the envelope of a local write over the existing record (undefined for a new entity): the next
 * revision, a new change id, this device and the content hash. Only the editor writes an editor document.
 */
export async function buildRecordEnvelope(
  context: ContentStoreContext,
  existing: StoredSyncRecord | undefined,
  input: RecordInput,
): Promise<SyncEntity> {
  let payload = input.payload;
  if (input.entityType === SYNC_KINDS.document) {
    ensure(!isEditorRecord(existing) || payload.editorV2 !== undefined, 'EDITOR_V2_WRITER_REQUIRED');
    const draft = payload.editorV2;
    if (isRecord(draft) && isRecord(draft.document)) {
      assertEditorV2Draft(draft);
      payload = { ...payload, editorV2: alignedDraft(draft, payload, input.updatedAt) };
    }
  }
  const contentHash =
    input.entityType === SYNC_KINDS.preferences ? await preferencesContentHash(payload) : await payloadContentHash(payload);
  return {
    schemaVersion: 1,
    entityId: input.entityId,
    entityType: input.entityType,
    revision: (existing?.entity.revision ?? 0) + 1,
    changeId: createUuid(),
    deviceId: context.deviceId,
    createdAt: input.createdAt,
    updatedAt: input.updatedAt,
    contentHash,
    payload,
  };
}

/**
 * Stores a locally written envelope as pending, over the provider version the replica last agreed on,
 * then keeps the editor's side in step: the prose deletions of a deleted document, or the draft and
 * prose state of an editor document. `existing` is the record the envelope was built over, read in
 * the same transaction.
 */
export async function writeRecord(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  entity: SyncEntity,
  existing: StoredSyncRecord | undefined,
): Promise<void> {
  // The first creation time of an entity stays with its record.
  const stored = existing === undefined ? entity : { ...entity, createdAt: existing.entity.createdAt };
  await writeSyncRecord(transaction, context.replicaKey, stored, pendingOver(existing));
  if (entity.entityType !== SYNC_KINDS.document) return;
  if (entity.deletedAt !== undefined) {
    await queueCompatibleProseDeletion(transaction, context.replicaKey, stored);
    return;
  }
  const draft = isRecord(entity.payload) ? entity.payload.editorV2 : undefined;
  if (draft === undefined) return;
  assertEditorV2Draft(draft);
  await persistEditorV2Draft(transaction, context.replicaKey, draft);
  await queueCompatibleProseState(transaction, context.replicaKey, stored);
}

/** Record write in one call: reads the existing record, builds the envelope and stores it. */
export async function writeContentRecord(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  input: RecordInput,
): Promise<SyncEntity> {
  const existing = await readContentRecord(transaction, context, input.entityId);
  const entity = await buildRecordEnvelope(context, existing, input);
  await writeRecord(transaction, context, entity, existing);
  return entity;
}
