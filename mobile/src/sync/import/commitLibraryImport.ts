// The import and the identity switch in one exclusive transaction: both happen or neither.
import { type DatabaseHandle, type TransactionHandle, libraryReplicaKey } from '@/database';
import type { PublishIdentityTransition } from '@/identity';
import { publishCloudSelection } from '../registry/durableCloudSelection';
import { type DriveSnapshot, type ImportMode, importDriveSnapshotInTransaction } from './importDriveSnapshot';

/** Copies the source library's records into the target replica as pending, replacing the target's. */
async function carryRecordsOver(transaction: TransactionHandle, sourceId: string, targetId: string): Promise<void> {
  const target = libraryReplicaKey(targetId);
  await transaction.runAsync('DELETE FROM sync_records WHERE replica_key = ?', [target]);
  await transaction.runAsync(
    `INSERT INTO sync_records (replica_key, entity_id, entity_type, schema_version, revision, change_id, device_id,
       created_at, updated_at, content_hash, deleted_at, payload_json, pending, base_provider_version, acknowledged_provider_version)
     SELECT ?, entity_id, entity_type, schema_version, revision, change_id, device_id, created_at, updated_at,
       content_hash, deleted_at, payload_json, 1, NULL, NULL
     FROM sync_records WHERE replica_key = ?`,
    [target, libraryReplicaKey(sourceId)],
  );
}

/** Imports the snapshot into the target library and publishes the identity switch, atomically. */
export function commitLibraryImport(
  database: DatabaseHandle, sourceId: string | null, targetId: string, kind: string, accountId: string,
  snapshot: DriveSnapshot, mode: ImportMode, publishIdentity: PublishIdentityTransition, publishSelection: boolean,
): Promise<void> {
  return database.withExclusiveTransactionAsync(async (transaction) => {
    if (sourceId !== null && sourceId !== targetId) await carryRecordsOver(transaction, sourceId, targetId);
    await importDriveSnapshotInTransaction(transaction, libraryReplicaKey(targetId), kind, accountId, snapshot, mode);
    if (publishSelection) await publishCloudSelection(transaction, kind);
    await publishIdentity(transaction);
  });
}
