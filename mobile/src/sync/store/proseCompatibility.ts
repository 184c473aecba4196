import type { TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft, ensure } from '@/editor/drafts';
import { assertManuscriptSnapshot } from '@/records';
import { isRecord } from '@/records/checks';
import { editorV2References, persistEditorV2Draft, readEditorV2Draft } from './editorDraftStorage';
import { SYNC_KINDS, type SyncEntity } from './syncEntity';
import { jsonParameter } from './jsonText';
import { hashJson } from './syncHashes';

/** Device id of the prose backups this module writes. */
export const PROSE_BACKUP_DEVICE_ID = 'prose-compatibility';

const PROSE_KINDS: readonly string[] = [SYNC_KINDS.proseState, SYNC_KINDS.proseBackup];
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Payload of a "documents.prose-state/v1" record, keys in hash order. */
export interface ProseStatePayload {
  draft: EditorV2Draft;
  projectionRevision: number;
  projectionChangeId: string;
}

/** Payload of a "documents.prose-backup/v1" record. */
export interface ProseBackupPayload {
  draft: EditorV2Draft;
}

/** The prose record as projection needs it; a stored deletion mark is optional. */
export type ProseRecordInput = Pick<SyncEntity, 'entityId' | 'entityType' | 'payload' | 'deletedAt'>;

/** Entity id of a document's prose state. */
export function proseStateId(documentId: string): string {
  return `prose:${documentId}`;
}

/** Entity id (and change id) of the backup of a draft: content-addressed by the draft's JSON text. */
export async function proseBackupId(draft: EditorV2Draft): Promise<string> {
  return `prose-backup:${draft.documentId}:${await hashJson(draft)}`;
}

// Hashes of originals already taken: one original stays with every save of an editing session.
const originalHashes = new WeakMap<object, string>();

/** True when the hash of the draft's original still matches `originalHash`. */
export async function hasIntactOriginal(draft: EditorV2Draft): Promise<boolean> {
  const original = draft.original as object;
  let hash = originalHashes.get(original);
  if (hash === undefined) {
    // Every draft of the session nests this original: its bytes are kept for them.
    hash = await hashJson(original, true);
    originalHashes.set(original, hash);
  }
  return hash === draft.originalHash;
}

function payloadOf(entity: Pick<SyncEntity, 'payload'>): Record<string, unknown> {
  return isRecord(entity.payload) ? entity.payload : {};
}

/** True when a published draft carries the document record's projection: same id, text, book and time. */
export function isDraftConsistent(draft: EditorV2Draft, entity: SyncEntity, compareUpdatedAt = true): boolean {
  const payload = payloadOf(entity);
  const document = draft.document;
  return (
    draft.published === true &&
    draft.documentId === entity.entityId &&
    document !== undefined &&
    document.body === payload.body &&
    document.title === payload.title &&
    document.bookId === payload.bookId &&
    (!compareUpdatedAt || document.updatedAt === entity.updatedAt)
  );
}

/**
 * The draft moved to another document id (a conflict copy): `sourceDocumentId` keeps naming the
 * document it was made from, placed right after `documentId` when it is new.
 */
export function renameDraft(draft: EditorV2Draft, documentId: string): EditorV2Draft {
  const source = draft.sourceDocumentId ?? draft.original.id;
  const renamed: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(draft)) {
    if (key === 'documentId') {
      renamed.documentId = documentId;
      renamed.sourceDocumentId = source;
    } else if (key === 'document' && isRecord(value)) {
      renamed.document = { ...value, id: documentId };
    } else if (key !== 'sourceDocumentId') {
      renamed[key] = value;
    }
  }
  return renamed as unknown as EditorV2Draft;
}

// Every prose record is written with schema version 1.
type ProseWrite = Omit<SyncEntity, 'schemaVersion'>;

// A new row takes every value; an existing one keeps its creation time, counts its own revision up and
// moves its acknowledged version into the base so the upload stays conditional.
async function writeProseRecord(transaction: TransactionHandle, replicaKey: string, record: ProseWrite): Promise<void> {
  await transaction.runAsync(
    `INSERT INTO sync_records (replica_key, entity_id, entity_type, schema_version, revision, change_id, device_id,
       created_at, updated_at, content_hash, deleted_at, payload_json, pending, base_provider_version,
       acknowledged_provider_version)
     VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 1, NULL, NULL)
     ON CONFLICT (replica_key, entity_id) DO UPDATE SET entity_type = excluded.entity_type, schema_version = 1,
       revision = sync_records.revision + 1, change_id = excluded.change_id, device_id = excluded.device_id,
       updated_at = excluded.updated_at, content_hash = excluded.content_hash, deleted_at = excluded.deleted_at,
       payload_json = excluded.payload_json, pending = 1,
       base_provider_version = COALESCE(sync_records.base_provider_version, sync_records.acknowledged_provider_version),
       acknowledged_provider_version = NULL`,
    [
      replicaKey,
      record.entityId,
      record.entityType,
      record.revision,
      record.changeId,
      record.deviceId,
      record.createdAt,
      record.updatedAt,
      record.contentHash,
      record.deletedAt ?? null,
      await jsonParameter(record.payload),
    ],
  );
}

/**
 * Writes the prose state beside a live document record that carries a draft; the draft must be
 * consistent with the record and its original intact, else "INVALID_EDITOR_V2_PROJECTION".
 */
export async function queueCompatibleProseState(
  transaction: TransactionHandle,
  replicaKey: string,
  document: SyncEntity,
): Promise<void> {
  const draft = payloadOf(document).editorV2;
  if (draft === undefined || document.deletedAt !== undefined) return;
  assertEditorV2Draft(draft);
  ensure(isDraftConsistent(draft, document) && (await hasIntactOriginal(draft)), 'INVALID_EDITOR_V2_PROJECTION');
  const payload: ProseStatePayload = {
    draft,
    projectionRevision: document.revision,
    projectionChangeId: document.changeId,
  };
  await writeProseRecord(transaction, replicaKey, {
    entityId: proseStateId(document.entityId),
    entityType: SYNC_KINDS.proseState,
    revision: document.revision,
    changeId: `prose:${document.changeId}`,
    deviceId: document.deviceId,
    createdAt: document.createdAt,
    updatedAt: document.updatedAt,
    contentHash: await hashJson(payload),
    payload,
  });
}

interface DocumentDeletion {
  readonly entityId: string;
  readonly changeId: string;
  readonly deviceId: string;
  readonly deletedAt?: string;
}

/** Turns every live prose record of a deleted document into a deletion that keeps payload and hash. */
export async function queueCompatibleProseDeletion(
  transaction: TransactionHandle,
  replicaKey: string,
  document: DocumentDeletion,
): Promise<void> {
  const deletedAt = document.deletedAt;
  if (deletedAt === undefined) return;
  const rows = await transaction.getAllAsync<{
    entity_id: string; entity_type: string; revision: number; created_at: string; content_hash: string; payload_json: string;
  }>(
    `SELECT entity_id, entity_type, revision, created_at, content_hash, payload_json FROM sync_records
     WHERE replica_key = ? AND entity_type IN (?, ?) AND deleted_at IS NULL AND json_valid(payload_json)
       AND json_extract(payload_json, '$.draft.documentId') = ?`,
    [replicaKey, SYNC_KINDS.proseState, SYNC_KINDS.proseBackup, document.entityId],
  );
  for (const row of rows) {
    await writeProseRecord(transaction, replicaKey, {
      entityId: row.entity_id,
      entityType: row.entity_type,
      revision: Number(row.revision) + 1,
      changeId: `delete-prose:${document.changeId}:${row.entity_id}`,
      deviceId: document.deviceId,
      createdAt: row.created_at,
      updatedAt: deletedAt,
      contentHash: row.content_hash,
      deletedAt,
      payload: JSON.parse(row.payload_json) as unknown,
    });
  }
}

async function recordBackupReferences(
  transaction: TransactionHandle,
  replicaKey: string,
  draft: EditorV2Draft,
  backupId: string,
): Promise<void> {
  const row = await transaction.getFirstAsync('SELECT 1 AS found FROM documents WHERE id = ?', [draft.documentId]);
  if (row === undefined) return;
  for (const hash of editorV2References(draft)) {
    await transaction.runAsync(
      `INSERT OR IGNORE INTO editor_v2_recovery_refs (replica_key, document_id, session_id, content_hash)
       VALUES (?, ?, ?, ?)`,
      [replicaKey, draft.documentId, backupId, hash],
    );
  }
}

/** Keeps a draft that is about to be replaced as a backup record (once per content) with its image references. */
export async function preserveCompatibleProseBackup(
  transaction: TransactionHandle,
  replicaKey: string,
  draft: EditorV2Draft,
): Promise<void> {
  const backupId = await proseBackupId(draft);
  const existing = await transaction.getFirstAsync('SELECT 1 AS found FROM sync_records WHERE replica_key = ? AND entity_id = ?', [
    replicaKey,
    backupId,
  ]);
  if (existing === undefined) {
    const now = new Date().toISOString();
    const payload: ProseBackupPayload = { draft };
    await writeProseRecord(transaction, replicaKey, {
      entityId: backupId,
      entityType: SYNC_KINDS.proseBackup,
      revision: 1,
      changeId: backupId,
      deviceId: PROSE_BACKUP_DEVICE_ID,
      createdAt: now,
      updatedAt: now,
      contentHash: await hashJson(payload),
      payload,
    });
  }
  await recordBackupReferences(transaction, replicaKey, draft, backupId);
}

function draftDocumentIdOf(payload: unknown): string | undefined {
  const draft = isRecord(payload) ? payload.draft : undefined;
  return isRecord(draft) && typeof draft.documentId === 'string' ? draft.documentId : undefined;
}

async function validProseDraft(payload: unknown): Promise<EditorV2Draft> {
  const draft = isRecord(payload) ? payload.draft : undefined;
  try {
    assertEditorV2Draft(draft);
  } catch {
    throw new Error('INVALID_EDITOR_V2_BACKUP');
  }
  ensure(draft.published === true && draft.document !== undefined && (await hasIntactOriginal(draft)), 'INVALID_EDITOR_V2_BACKUP');
  return draft;
}

// A prose state from another device replaces the local draft only when the document record it rides
// beside is synchronised, carries no draft of its own and the local draft is older.
async function adoptProseState(transaction: TransactionHandle, replicaKey: string, draft: EditorV2Draft): Promise<void> {
  const documentRecord = await transaction.getFirstAsync<{ payload_json: string | null; pending: number }>(
    `SELECT r.payload_json, r.pending FROM sync_records r JOIN documents d ON d.id = r.entity_id AND d.deleted_at IS NULL
     WHERE r.replica_key = ? AND r.entity_id = ? AND r.entity_type = ? AND r.deleted_at IS NULL`,
    [replicaKey, draft.documentId, SYNC_KINDS.document],
  );
  if (documentRecord === undefined || Number(documentRecord.pending) === 1) return;
  const documentPayload: unknown = documentRecord.payload_json === null ? null : JSON.parse(documentRecord.payload_json);
  if (isRecord(documentPayload) && documentPayload.editorV2 !== undefined) return;
  const local = await readEditorV2Draft(transaction, replicaKey, draft.documentId);
  if (local !== undefined) {
    assertEditorV2Draft(local);
    const incomingTime = draft.document?.updatedAt ?? '';
    if (local.published !== true || local.document === undefined || local.document.updatedAt >= incomingTime) return;
    await preserveCompatibleProseBackup(transaction, replicaKey, local);
  }
  await persistEditorV2Draft(transaction, replicaKey, draft);
}

/**
 * Applies a prose record to the local draft: false for other kinds, true once handled. A deleted
 * document turns its prose records into deletions instead.
 */
export async function projectCompatibleProseState(
  transaction: TransactionHandle,
  replicaKey: string,
  record: ProseRecordInput,
): Promise<boolean> {
  if (!PROSE_KINDS.includes(record.entityType)) return false;
  if (record.deletedAt !== undefined) return true;
  const documentId = draftDocumentIdOf(record.payload);
  if (documentId !== undefined) {
    const documentRecord = await transaction.getFirstAsync<{ change_id: string; device_id: string; deleted_at: string | null }>(
      'SELECT change_id, device_id, deleted_at FROM sync_records WHERE replica_key = ? AND entity_id = ?',
      [replicaKey, documentId],
    );
    if (documentRecord?.deleted_at != null) {
      await queueCompatibleProseDeletion(transaction, replicaKey, {
        entityId: documentId,
        changeId: documentRecord.change_id,
        deviceId: documentRecord.device_id,
        deletedAt: documentRecord.deleted_at,
      });
      return true;
    }
  }
  const draft = await validProseDraft(record.payload);
  if (record.entityType === SYNC_KINDS.proseBackup) {
    const backupId = await proseBackupId(draft);
    ensure(record.entityId === backupId, 'INVALID_EDITOR_V2_BACKUP');
    await recordBackupReferences(transaction, replicaKey, draft, backupId);
    return true;
  }
  ensure(record.entityId === proseStateId(draft.documentId), 'INVALID_EDITOR_V2_BACKUP');
  await adoptProseState(transaction, replicaKey, draft);
  return true;
}

/** Re-applies every stored prose record of a document (without their deletion marks). */
export async function hydrateCompatibleProseStates(
  transaction: TransactionHandle,
  replicaKey: string,
  documentId: string,
): Promise<void> {
  const rows = await transaction.getAllAsync<{ entity_id: string; entity_type: string; payload_json: string }>(
    `SELECT entity_id, entity_type, payload_json FROM sync_records
     WHERE replica_key = ? AND entity_type IN (?, ?) AND json_valid(payload_json)
       AND json_extract(payload_json, '$.draft.documentId') = ?
     ORDER BY entity_id`,
    [replicaKey, SYNC_KINDS.proseState, SYNC_KINDS.proseBackup, documentId],
  );
  for (const row of rows) {
    await projectCompatibleProseState(transaction, replicaKey, {
      entityId: row.entity_id,
      entityType: row.entity_type,
      payload: JSON.parse(row.payload_json) as unknown,
    });
  }
}

/**
 * Lowers this replica's schema-2 documents and snapshots to schema 1 before they are pushed, queueing
 * each live document's prose state first; change id, hash and pending state stay as they are.
 */
export async function migrateCompatibleProseOutbox(transaction: TransactionHandle, replicaKey: string): Promise<void> {
  const rows = await transaction.getAllAsync(
    `SELECT * FROM sync_records WHERE replica_key = ? AND schema_version = 2 AND entity_type IN (?, ?)
     ORDER BY updated_at, entity_id`,
    [replicaKey, SYNC_KINDS.document, SYNC_KINDS.snapshot],
  );
  for (const row of rows) {
    const payload: unknown = row.payload_json === null ? undefined : JSON.parse(String(row.payload_json));
    if (row.entity_type === SYNC_KINDS.document) {
      assertEditorV2Draft(isRecord(payload) ? payload.editorV2 : undefined);
      await queueCompatibleProseState(transaction, replicaKey, {
        schemaVersion: 1,
        entityId: String(row.entity_id),
        entityType: String(row.entity_type),
        revision: Number(row.revision),
        changeId: String(row.change_id),
        deviceId: String(row.device_id),
        createdAt: String(row.created_at),
        updatedAt: String(row.updated_at),
        contentHash: String(row.content_hash),
        ...(row.deleted_at !== null ? { deletedAt: String(row.deleted_at) } : {}),
        payload,
      });
    } else {
      assertManuscriptSnapshot(payload);
    }
    await transaction.runAsync('UPDATE sync_records SET schema_version = 1 WHERE replica_key = ? AND entity_id = ?', [
      replicaKey,
      row.entity_id,
    ]);
  }
}

function decodeConflictRest(entityId: string): string | undefined {
  if (!entityId.startsWith('conflict:')) return undefined;
  try {
    const rest = decodeURIComponent(entityId.slice('conflict:'.length));
    return entityId === `conflict:${encodeURIComponent(rest)}` ? rest : undefined;
  } catch {
    return undefined;
  }
}

/**
 * An old-style conflict copy of an editor document, whose draft still names the original document,
 * rewritten so the draft names the copy; undefined when the envelope is not such a copy.
 */
export async function normalizeLegacyProseConflict(entity: SyncEntity): Promise<SyncEntity | undefined> {
  const payload = payloadOf(entity);
  if (entity.schemaVersion !== 1 || entity.entityType !== SYNC_KINDS.document || payload.editorV2 === undefined) {
    return undefined;
  }
  const draft = payload.editorV2;
  try {
    assertEditorV2Draft(draft);
  } catch {
    return undefined;
  }
  if (draft.documentId === entity.entityId) return undefined;
  const rest = decodeConflictRest(entity.entityId);
  const prefix = `${draft.documentId}:`;
  if (rest === undefined || !rest.startsWith(prefix)) return undefined;
  const suffix = rest.slice(prefix.length);
  if (suffix !== entity.changeId && !UUID.test(suffix)) return undefined;
  const consistent = isDraftConsistent({ ...draft, documentId: entity.entityId }, entity, entity.deletedAt === undefined);
  if (!consistent || !(await hasIntactOriginal(draft))) return undefined;
  const rewritten = { ...payload, editorV2: renameDraft(draft, entity.entityId) };
  return { ...entity, payload: rewritten, contentHash: await hashJson(rewritten) };
}
