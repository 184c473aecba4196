import type { SqlRow, TransactionHandle } from '@/database';
import { type ManuscriptSnapshot, assertManuscriptSnapshot, sameManuscriptSnapshot } from '@/records';
import { SyncError, assertCompatibleSchema } from '../errors';
import { jsonParameter } from './jsonText';
import { KeptTexts, keptParameter, keptTextOf, replicaRowKey, storedJson } from './keptTexts';
import { SNAPSHOT_ENTITY_PREFIX, SYNC_KINDS, SYNC_SCHEMA_VERSION, type StoredSyncRecord, type SyncEntity } from './syncEntity';

const text = (value: unknown): string => String(value);
const optionalText = (value: unknown): string | undefined => (value === null || value === undefined ? undefined : String(value));

const keptPayloads = new KeptTexts(8);

/**
 * Builds a stored record from a `sync_records` row, checking its schema version and pending state;
 * `parsed` is the row's payload when the caller already has it.
 */
export function decodeSyncRow(row: SqlRow, parsed?: { readonly payload: unknown }): StoredSyncRecord {
  let payload: unknown = parsed?.payload;
  if (parsed === undefined && row.payload_json !== null && row.payload_json !== undefined) {
    try {
      payload = JSON.parse(text(row.payload_json));
    } catch (failure) {
      throw new SyncError('corrupt-remote-data', 'Stored synchronization payload is invalid JSON', undefined, failure);
    }
  }
  const deletedAt = optionalText(row.deleted_at);
  const entity: SyncEntity = {
    schemaVersion: Number(row.schema_version),
    entityId: text(row.entity_id),
    entityType: text(row.entity_type),
    revision: Number(row.revision),
    changeId: text(row.change_id),
    deviceId: text(row.device_id),
    createdAt: text(row.created_at),
    updatedAt: text(row.updated_at),
    contentHash: text(row.content_hash),
    ...(deletedAt !== undefined ? { deletedAt } : {}),
    ...(parsed !== undefined || (row.payload_json !== null && row.payload_json !== undefined) ? { payload } : {}),
  };
  assertCompatibleSchema(entity, SYNC_SCHEMA_VERSION);
  const pending = Number(row.pending);
  if (pending !== 0 && pending !== 1) {
    throw new SyncError('corrupt-remote-data', 'Stored synchronization pending state is invalid');
  }
  const base = optionalText(row.base_provider_version);
  const acknowledged = optionalText(row.acknowledged_provider_version);
  return {
    entity,
    pending: pending === 1,
    ...(base !== undefined ? { baseProviderVersion: base } : {}),
    ...(acknowledged !== undefined ? { acknowledgedProviderVersion: acknowledged } : {}),
  };
}

/** This replica's record of an entity, decoded; undefined when there is none. */
export async function readSyncRecord(
  transaction: TransactionHandle,
  replicaKey: string,
  entityId: string,
): Promise<StoredSyncRecord | undefined> {
  const key = replicaRowKey(replicaKey, entityId);
  const kept = keptPayloads.get(key);
  // The payload comes as its UTF-8, which the next read's comparison sends back without encoding it again;
  // its text comes back only when it is not the one kept.
  const row = await transaction.getFirstAsync(
    `SELECT ${RECORD_COLUMNS}, CAST(nullif(payload_json, ?) AS BLOB) AS payload_json, payload_json IS NULL AS payload_missing
     FROM sync_records WHERE replica_key = ? AND entity_id = ?`,
    [kept === undefined ? null : await keptParameter(kept), replicaKey, entityId],
  );
  if (row === undefined) return undefined;
  const stored = storedJson(row.payload_json);
  if (stored === null && kept !== undefined && Number(row.payload_missing) === 0) return decodeSyncRow(row, { payload: kept.value });
  const record = decodeSyncRow({ ...row, payload_json: stored?.text ?? null });
  if (stored !== null) keptPayloads.set(key, stored.kept, record.entity.payload);
  return record;
}

const RECORD_COLUMNS = `replica_key, entity_id, entity_type, schema_version, revision, change_id, device_id, created_at,
  updated_at, content_hash, deleted_at, pending, base_provider_version, acknowledged_provider_version`;

/** The state a record is stored in: pending or not, and which provider versions it keeps. */
export interface SyncRecordState {
  readonly pending: boolean;
  readonly baseProviderVersion?: string;
  readonly acknowledgedProviderVersion?: string;
}

/** The state of a local change made over `previous`: pending, based on the provider version it last agreed with. */
export function pendingOver(previous: StoredSyncRecord | undefined): SyncRecordState {
  const base = previous?.baseProviderVersion ?? previous?.acknowledgedProviderVersion;
  return { pending: true, ...(base !== undefined ? { baseProviderVersion: base } : {}) };
}

async function storedSnapshot(transaction: TransactionHandle, replicaKey: string, id: string): Promise<unknown> {
  const row = await transaction.getFirstAsync<{ payload_json: string }>(
    'SELECT payload_json FROM manuscript_snapshots WHERE id = ?',
    [id],
  );
  if (row !== undefined) return JSON.parse(row.payload_json) as unknown;
  return (await readSyncRecord(transaction, replicaKey, id))?.entity.payload;
}

// Snapshots are immutable: one id names one archived version on every device.
async function assertWritableSnapshot(transaction: TransactionHandle, replicaKey: string, entity: SyncEntity): Promise<void> {
  assertManuscriptSnapshot(entity.payload);
  const snapshot: ManuscriptSnapshot = entity.payload;
  if (entity.deletedAt !== undefined || snapshot.id !== entity.entityId) {
    throw new SyncError('corrupt-remote-data', 'Invalid immutable snapshot envelope');
  }
  const existing = await storedSnapshot(transaction, replicaKey, entity.entityId);
  if (existing === undefined) return;
  let same = false;
  try {
    assertManuscriptSnapshot(existing);
    same = sameManuscriptSnapshot(existing, snapshot);
  } catch {
    same = false;
  }
  if (!same) throw new SyncError('corrupt-remote-data', 'Manuscript snapshots cannot be overwritten');
}

/**
 * Writes a record of the replica after the checks every write goes through (snapshot ids only on
 * snapshots, snapshots never overwritten). The upsert replaces every column, `created_at` included.
 */
export async function writeSyncRecord(
  transaction: TransactionHandle,
  replicaKey: string,
  entity: SyncEntity,
  state: SyncRecordState,
): Promise<void> {
  if (entity.entityId.startsWith(SNAPSHOT_ENTITY_PREFIX) && entity.entityType !== SYNC_KINDS.snapshot) {
    throw new SyncError('corrupt-remote-data', 'Snapshot IDs cannot be used for editable entities');
  }
  if (entity.entityType === SYNC_KINDS.snapshot) await assertWritableSnapshot(transaction, replicaKey, entity);
  const payloadText = entity.payload === undefined ? null : await jsonParameter(entity.payload);
  const kept = payloadText === null ? null : keptTextOf(payloadText);
  await transaction.runAsync(
    `INSERT INTO sync_records (replica_key, entity_id, entity_type, schema_version, revision, change_id, device_id,
       created_at, updated_at, content_hash, deleted_at, payload_json, pending, base_provider_version,
       acknowledged_provider_version)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT (replica_key, entity_id) DO UPDATE SET entity_type = excluded.entity_type,
       schema_version = excluded.schema_version, revision = excluded.revision, change_id = excluded.change_id,
       device_id = excluded.device_id, created_at = excluded.created_at, updated_at = excluded.updated_at,
       content_hash = excluded.content_hash, deleted_at = excluded.deleted_at, payload_json = excluded.payload_json,
       pending = excluded.pending, base_provider_version = excluded.base_provider_version,
       acknowledged_provider_version = excluded.acknowledged_provider_version`,
    [
      replicaKey,
      entity.entityId,
      entity.entityType,
      entity.schemaVersion,
      entity.revision,
      entity.changeId,
      entity.deviceId,
      entity.createdAt,
      entity.updatedAt,
      entity.contentHash,
      entity.deletedAt ?? null,
      payloadText,
      state.pending ? 1 : 0,
      state.baseProviderVersion ?? null,
      state.acknowledgedProviderVersion ?? null,
    ],
  );
  if (payloadText !== null) keptPayloads.set(replicaRowKey(replicaKey, entity.entityId), kept, entity.payload);
}
