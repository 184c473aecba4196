import { type DatabaseHandle, LocalTransactionError, type TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft } from '@/editor/drafts';
import { serializePreferences } from '@/preferences';
import { isRecord } from '@/records/checks';
import { sha256Hex } from '@/storage/randomness';
import { SyncError, assertCompatibleSchema } from '../errors';
import { mergeIdenticalCopies } from './copyMerge';
import { recoverDeletedBooks } from './deletedBookRecovery';
import { mergePreferencesRecords } from './preferencesMerge';
import { projectSyncRecord } from './projection';
import {
  migrateCompatibleProseOutbox,
  normalizeLegacyProseConflict,
  preserveCompatibleProseBackup,
  queueCompatibleProseState,
  renameDraft,
} from './proseCompatibility';
import {
  type AttachmentBlob,
  type ConflictResolution,
  carriesEditorDraft,
  PREFERENCES_ENTITY_ID,
  type RemoteSyncChange,
  type StoredSyncRecord,
  SYNC_KINDS,
  SYNC_SCHEMA_VERSION,
  type SyncEntity,
  type SyncExpectation,
} from './syncEntity';
import { hashJson } from './syncHashes';
import { decodeSyncRow, pendingOver, readSyncRecord, type SyncRecordState, writeSyncRecord } from './syncRow';

/** The failure of downloaded attachment bytes that do not hash to their content hash. */
export const BLOB_HASH_MISMATCH_MESSAGE = 'Attachment bytes do not match their content hash';

const NOW_SQL = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

// An attachment hash is referenced when a preserved prose backup, an editor draft, a document or snapshot,
// a live book's cover or one of its characters uses it. Binds the replica key three times; drafts of every
// replica count for the bytes, only this replica's for the records (the other bind is then unused).
const referencedSql = (hash: string, draftRefsOfReplica: boolean) => `(
  EXISTS (SELECT 1 FROM editor_v2_recovery_refs rr WHERE rr.replica_key = ? AND rr.content_hash = ${hash}
          AND substr(rr.session_id, 1, 13) = 'prose-backup:')
  OR EXISTS (SELECT 1 FROM editor_v2_attachment_refs ar WHERE ar.content_hash = ${hash}
             ${draftRefsOfReplica ? 'AND ar.replica_key = ?' : 'AND ? IS NOT NULL'})
  OR EXISTS (SELECT 1 FROM document_attachments da WHERE da.content_hash = ${hash})
  OR EXISTS (SELECT 1 FROM books bc WHERE bc.deleted_at IS NULL AND bc.cover_attachment_id = ${hash})
  OR EXISTS (SELECT 1 FROM books bk JOIN sync_records br ON br.replica_key = ? AND br.entity_id = bk.id
               AND br.entity_type = '${SYNC_KINDS.book}' AND json_valid(br.payload_json)
             JOIN json_each(br.payload_json, '$.characters') ch
             WHERE bk.deleted_at IS NULL AND json_extract(ch.value, '$.illustrationAttachmentId') = ${hash}))`;

const conflictError = () =>
  new SyncError('conflict', 'Local content changed during synchronization; retry with the latest edit');

function assertPositiveLimit(limit: number): void {
  if (!Number.isSafeInteger(limit) || limit < 1) throw new Error('Pending sync limit must be a positive integer');
}

// The handle reports a rolled-back transaction as LocalTransactionError; the engine decides on the sync
// codes and the check messages inside it, so those reach the caller as they were raised.
async function inTransaction<T>(database: DatabaseHandle, task: (transaction: TransactionHandle) => Promise<T>): Promise<T> {
  try {
    return await database.withExclusiveTransactionAsync(task);
  } catch (failure) {
    const cause = failure instanceof LocalTransactionError ? failure.cause : undefined;
    if (cause instanceof SyncError || (cause instanceof Error && cause.name === 'Error')) throw cause;
    throw failure;
  }
}


/**
 * The sync record store of one replica: the cursor, the pending outbox, remote records applied and
 * projected into the content tables, acknowledgements, conflict copies and attachment bytes.
 */
export class SqliteLocalSyncStore {
  private readonly replicaKey: string;

  constructor(
    private readonly database: DatabaseHandle,
    replicaKey: string,
  ) {
    if (replicaKey.trim() === '') throw new Error('Sync replica key is required');
    this.replicaKey = replicaKey;
  }

  /** The stored pull cursor of this replica, if any. */
  async getCursor(): Promise<string | undefined> {
    const row = await this.database.getFirstAsync<{ cursor: string | null }>('SELECT cursor FROM sync_state WHERE replica_key = ?', [
      this.replicaKey,
    ]);
    return row?.cursor ?? undefined;
  }

  /** Stores the pull cursor of this replica. */
  async setCursor(cursor: string): Promise<void> {
    await this.database.runAsync(
      'INSERT INTO sync_state (replica_key, cursor) VALUES (?, ?) ON CONFLICT (replica_key) DO UPDATE SET cursor = excluded.cursor',
      [this.replicaKey, cursor],
    );
  }

  /** This replica's record of an entity, decoded; undefined when there is none. */
  get(entityId: string): Promise<StoredSyncRecord | undefined> {
    return readSyncRecord(this.database, this.replicaKey, entityId);
  }

  /**
   * Pending records in upload order (update time, then id), at most `limit`, after lowering schema-2
   * records; attachment records only while something references their image.
   */
  async listPending(limit: number): Promise<StoredSyncRecord[]> {
    await inTransaction(this.database, (transaction) => migrateCompatibleProseOutbox(transaction, this.replicaKey));
    assertPositiveLimit(limit);
    const rows = await this.database.getAllAsync(
      `SELECT * FROM sync_records r WHERE r.replica_key = ? AND r.pending = 1
         AND (r.entity_type <> ? OR ${referencedSql('r.entity_id', true)})
       ORDER BY r.updated_at, r.entity_id LIMIT ?`,
      [this.replicaKey, SYNC_KINDS.attachment, this.replicaKey, this.replicaKey, this.replicaKey, limit],
    );
    return rows.map((row) => decodeSyncRow(row));
  }

  /**
   * Stores a remote version as synchronised and projects it (preferences may leave a pending merge).
   * With an expectation, fails with "conflict" when the local change id moved meanwhile.
   */
  async applyRemote(change: RemoteSyncChange, expectation?: SyncExpectation): Promise<void> {
    assertCompatibleSchema(change.entity, SYNC_SCHEMA_VERSION);
    const rewritten = await normalizeLegacyProseConflict(change.entity);
    const entity = rewritten ?? change.entity;
    await inTransaction(this.database, async (transaction) => {
      if (rewritten !== undefined) {
        const arrived = (change.entity.payload as { editorV2: EditorV2Draft }).editorV2;
        await preserveCompatibleProseBackup(transaction, this.replicaKey, arrived);
      }
      if (expectation !== undefined) await this.expectChangeId(transaction, entity.entityId, expectation.changeId);
      if (entity.entityType === SYNC_KINDS.preferences && (await this.applyRemotePreferences(transaction, entity, change.providerVersion))) {
        return;
      }
      await this.store(transaction, entity, { pending: false, acknowledgedProviderVersion: change.providerVersion });
      await recoverDeletedBooks(transaction, this.replicaKey, entity);
    });
  }

  /**
   * Marks this replica's pending record with the uploaded change id as synchronised at the provider
   * version; "conflict" when it was edited again meanwhile, which keeps the newer edit pending.
   */
  async acknowledge(changeId: string, providerVersion: string, entityId?: string): Promise<void> {
    const result = await this.database.runAsync(
      `UPDATE sync_records SET pending = 0, base_provider_version = NULL, acknowledged_provider_version = ?
       WHERE replica_key = ? AND change_id = ? AND pending = 1 ${entityId !== undefined ? 'AND entity_id = ?' : ''}`,
      [providerVersion, this.replicaKey, changeId, ...(entityId !== undefined ? [entityId] : [])],
    );
    if (result.changes === 0) {
      throw new SyncError('conflict', 'Local content changed while its previous revision was uploading');
    }
  }

  /**
   * Makes this replica's pending change of an entity go over `providerVersion` (its next upload expects
   * that version), when the change stored is still `changeId`; otherwise nothing changes.
   */
  async rebasePending(entityId: string, changeId: string, providerVersion: string): Promise<void> {
    await this.database.runAsync(
      `UPDATE sync_records SET base_provider_version = ?, acknowledged_provider_version = NULL
       WHERE replica_key = ? AND entity_id = ? AND change_id = ? AND pending = 1`,
      [providerVersion, this.replicaKey, entityId, changeId],
    );
  }

  /** Stores the decided version under the original id and the losing version as a pending copy. */
  async resolveConflict(resolution: ConflictResolution): Promise<void> {
    const { canonical, conflict, originalEntityId, conflictId, providerVersion } = resolution;
    if (canonical.entityId !== originalEntityId || conflict.entityId !== originalEntityId) {
      throw new Error('Conflict versions must refer to the original entity');
    }
    if (conflictId === originalEntityId) throw new Error('Conflict copy must have a distinct entity ID');
    assertCompatibleSchema(canonical, SYNC_SCHEMA_VERSION);
    assertCompatibleSchema(conflict, SYNC_SCHEMA_VERSION);
    await inTransaction(this.database, async (transaction) => {
      if (resolution.expectedChangeId !== undefined) {
        await this.expectChangeId(transaction, originalEntityId, resolution.expectedChangeId);
      }
      if (canonical.entityType === SYNC_KINDS.preferences) {
        const merged = await mergePreferencesRecords(canonical, conflict);
        await this.store(transaction, merged, { pending: true, baseProviderVersion: providerVersion });
        return;
      }
      const local = resolution.canonicalSource === 'local';
      const purged = await staysPurged(transaction, this.replicaKey, canonical);
      await writeSyncRecord(
        transaction,
        this.replicaKey,
        canonical,
        local ? { pending: true, baseProviderVersion: providerVersion } : { pending: false, acknowledgedProviderVersion: providerVersion },
      );
      if (conflict.entityType === SYNC_KINDS.proseState) {
        const draft = isRecord(conflict.payload) ? conflict.payload.draft : undefined;
        assertEditorV2Draft(draft);
        await preserveCompatibleProseBackup(transaction, this.replicaKey, draft);
        await projectSyncRecord(transaction, this.replicaKey, canonical);
        return;
      }
      const copy = await conflictCopy(conflict, conflictId);
      await writeSyncRecord(transaction, this.replicaKey, copy, { pending: true });
      if (!purged) await projectSyncRecord(transaction, this.replicaKey, canonical);
      await projectSyncRecord(transaction, this.replicaKey, copy);
      if (local && canonical.entityType === SYNC_KINDS.document) {
        await queueCompatibleProseState(transaction, this.replicaKey, canonical);
      }
      if (copy.entityType === SYNC_KINDS.document) await queueCompatibleProseState(transaction, this.replicaKey, copy);
      await recoverDeletedBooks(transaction, this.replicaKey, canonical);
      await recoverDeletedBooks(transaction, this.replicaKey, copy);
    });
  }

  /**
   * Revives every trashed book that still holds live documents, and merges conflict copies that came to
   * show what their original shows; true when either changed anything.
   */
  async finalizePull(): Promise<boolean> {
    const count = await inTransaction(this.database, async (transaction) =>
      (await recoverDeletedBooks(transaction, this.replicaKey)) + (await mergeIdenticalCopies(transaction, this.replicaKey)));
    return count > 0;
  }

  /** Referenced attachments whose bytes are here but not yet uploaded for this replica, oldest first. */
  async listPendingBlobs(limit: number): Promise<AttachmentBlob[]> {
    const rows = await this.database.getAllAsync<{ content_hash: string; mime_type: string; byte_size: number; bytes: Uint8Array }>(
      `SELECT a.content_hash, a.mime_type, a.byte_size, a.bytes FROM attachments a
       WHERE a.bytes IS NOT NULL
         AND NOT EXISTS (SELECT 1 FROM blob_uploads u WHERE u.replica_key = ? AND u.content_hash = a.content_hash)
         AND ${referencedSql('a.content_hash', false)}
       ORDER BY a.created_at, a.content_hash LIMIT ?`,
      [this.replicaKey, this.replicaKey, this.replicaKey, this.replicaKey, limit],
    );
    return rows.map((row) => ({
      contentHash: row.content_hash,
      mimeType: row.mime_type,
      byteSize: Number(row.byte_size),
      bytes: row.bytes,
    }));
  }

  /** Records that this replica uploaded the bytes of an attachment. */
  async acknowledgeBlob(contentHash: string): Promise<void> {
    await inTransaction(this.database, async (transaction) => {
      await transaction.runAsync(
        `INSERT OR IGNORE INTO blob_uploads (replica_key, content_hash, uploaded_at) VALUES (?, ?, ${NOW_SQL})`,
        [this.replicaKey, contentHash],
      );
      await transaction.runAsync(
        `UPDATE attachments SET pending = 0, uploaded_at = COALESCE(uploaded_at, ${NOW_SQL}) WHERE content_hash = ?`,
        [contentHash],
      );
    });
  }

  /** Attachments whose bytes have not arrived, oldest first, at most `limit`. */
  async listMissingBlobHashes(limit: number): Promise<string[]> {
    const rows = await this.database.getAllAsync<{ content_hash: string }>(
      'SELECT content_hash FROM attachments WHERE bytes IS NULL ORDER BY created_at, content_hash LIMIT ?',
      [limit],
    );
    return rows.map((row) => row.content_hash);
  }

  /**
   * Stores downloaded bytes on their attachment; the attachment record must have arrived first. Bytes
   * whose SHA-256 is not their content hash are refused before anything is written, so damaged remote
   * data never replaces a good local image.
   */
  async applyRemoteBlob(blob: AttachmentBlob): Promise<void> {
    if ((await sha256Hex(blob.bytes)) !== blob.contentHash) {
      throw new SyncError('corrupt-remote-data', BLOB_HASH_MISMATCH_MESSAGE);
    }
    await inTransaction(this.database, async (transaction) => {
      const result = await transaction.runAsync(
        'UPDATE attachments SET bytes = ?, mime_type = ?, byte_size = ?, pending = 0 WHERE content_hash = ?',
        [blob.bytes, blob.mimeType, blob.byteSize, blob.contentHash],
      );
      if (result.changes === 0) throw new SyncError('corrupt-remote-data', 'Attachment manifest is missing');
      await transaction.runAsync(
        `INSERT OR IGNORE INTO blob_uploads (replica_key, content_hash, uploaded_at) VALUES (?, ?, ${NOW_SQL})`,
        [this.replicaKey, blob.contentHash],
      );
    });
  }

  private async expectChangeId(transaction: TransactionHandle, entityId: string, expected: string | null): Promise<void> {
    const row = await transaction.getFirstAsync<{ change_id: string }>(
      'SELECT change_id FROM sync_records WHERE replica_key = ? AND entity_id = ?',
      [this.replicaKey, entityId],
    );
    if ((row?.change_id ?? null) !== expected) throw conflictError();
  }

  private async store(transaction: TransactionHandle, entity: SyncEntity, state: SyncRecordState): Promise<void> {
    const purged = await staysPurged(transaction, this.replicaKey, entity);
    await writeSyncRecord(transaction, this.replicaKey, entity, state);
    if (!purged) await projectSyncRecord(transaction, this.replicaKey, entity);
  }

  // True when the preferences were settled here; false lets the remote record be stored as it is.
  private async applyRemotePreferences(transaction: TransactionHandle, remote: SyncEntity, providerVersion: string): Promise<boolean> {
    const local = await readSyncRecord(transaction, this.replicaKey, PREFERENCES_ENTITY_ID);
    const canonicalId = remote.entityId === PREFERENCES_ENTITY_ID;
    const acknowledged: SyncRecordState = { pending: false, acknowledgedProviderVersion: providerVersion };
    if (local === undefined) {
      if (canonicalId) return false;
      await writeSyncRecord(transaction, this.replicaKey, remote, acknowledged);
      await this.store(transaction, await mergePreferencesRecords(remote, remote), { pending: true });
      return true;
    }
    const merged = await mergePreferencesRecords(local.entity, remote);
    if (canonicalId && serializePreferences(merged.payload) === serializePreferences(remote.payload)) return false;
    if (!canonicalId) await writeSyncRecord(transaction, this.replicaKey, remote, acknowledged);
    await this.store(transaction, merged, canonicalId ? { pending: true, baseProviderVersion: providerVersion } : pendingOver(local));
    return true;
  }
}

// A deletion of a book or document that this device already holds as a deletion without its row: the
// trash was emptied here, and another deletion of it must not put it back.
async function staysPurged(transaction: TransactionHandle, replicaKey: string, entity: SyncEntity): Promise<boolean> {
  if (entity.deletedAt === undefined) return false;
  const table = entity.entityType === SYNC_KINDS.book ? 'books' : entity.entityType === SYNC_KINDS.document ? 'documents' : undefined;
  if (table === undefined) return false;
  const stored = await readSyncRecord(transaction, replicaKey, entity.entityId);
  if (stored?.entity.deletedAt === undefined) return false;
  const row = await transaction.getFirstAsync(`SELECT 1 AS found FROM ${table} WHERE id = ?`, [entity.entityId]);
  return row === undefined;
}

/** The losing version of a conflict under the copy's id; an editor draft it carries is renamed to the copy. */
export async function conflictCopy(conflict: SyncEntity, conflictId: string): Promise<SyncEntity> {
  const copy: SyncEntity = { ...conflict, entityId: conflictId };
  if (conflict.entityType !== SYNC_KINDS.document || !carriesEditorDraft(conflict) || !isRecord(conflict.payload)) return copy;
  const draft = conflict.payload.editorV2;
  assertEditorV2Draft(draft);
  const payload = { ...conflict.payload, editorV2: renameDraft(draft, conflictId) };
  return { ...copy, payload, contentHash: await hashJson(payload) };
}
