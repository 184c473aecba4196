import type { DatabaseHandle } from './databaseHandle';
import { pageRecoveryJournal } from './recoveryJournal';
import { libraryReplicaKey } from './replicaKey';
import { getSyncDatabase } from './syncDatabase';

/** The ten library tables, in the order `resetLocalLibraryData` empties them. */
export const LIBRARY_TABLES = [
  'document_attachments', 'manuscript_snapshots', 'document_blocks', 'blob_uploads', 'sync_records',
  'sync_state', 'documents', 'books', 'attachments', 'user_preferences',
] as const;

/**
 * Copies every sync record of the source library to the target as pending, keeping the target's own
 * rows; forgets the target's cursor and the accepted drives. Returns the number of copied records.
 */
export async function migrateLocalLibraryReplica(
  sourceIdentityId: string,
  targetIdentityId: string,
  database?: DatabaseHandle,
): Promise<number> {
  const source = libraryReplicaKey(sourceIdentityId);
  const target = libraryReplicaKey(targetIdentityId);
  if (source === target) return 0;
  const handle = database ?? await getSyncDatabase();
  return handle.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync('DELETE FROM sync_state WHERE replica_key = ?', [target]);
    const { changes } = await transaction.runAsync(
      `INSERT INTO sync_records (replica_key, entity_id, entity_type, schema_version, revision, change_id, device_id,
         created_at, updated_at, content_hash, deleted_at, payload_json, pending, base_provider_version,
         acknowledged_provider_version)
       SELECT ?, entity_id, entity_type, schema_version, revision, change_id, device_id, created_at, updated_at,
         content_hash, deleted_at, payload_json, 1, NULL, NULL
       FROM sync_records WHERE replica_key = ?
       ON CONFLICT (replica_key, entity_id) DO NOTHING`,
      [target, source],
    );
    const drives = await transaction.getFirstAsync(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'accepted_drives'",
    );
    if (drives) await transaction.runAsync('DELETE FROM accepted_drives');
    return changes;
  });
}

/** Makes the next sync treat every local record of the library as a new upload to an empty remote. */
export async function resetLibrarySyncBaseline(identityId: string, database?: DatabaseHandle): Promise<void> {
  const key = libraryReplicaKey(identityId);
  const handle = database ?? await getSyncDatabase();
  await handle.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync('DELETE FROM sync_state WHERE replica_key = ?', [key]);
    await transaction.runAsync(
      'UPDATE sync_records SET pending = 1, base_provider_version = NULL, acknowledged_provider_version = NULL WHERE replica_key = ?',
      [key],
    );
    await transaction.runAsync('DELETE FROM blob_uploads WHERE replica_key = ?', [key]);
  });
}

/**
 * Deletes every row of the library tables in one transaction (the editor tables follow by cascade), then the
 * editor's recovery records kept beside the database.
 */
export async function resetLocalLibraryData(database?: DatabaseHandle): Promise<void> {
  const handle = database ?? await getSyncDatabase();
  await handle.withExclusiveTransactionAsync(async (transaction) => {
    for (const table of LIBRARY_TABLES) await transaction.runAsync(`DELETE FROM ${table}`);
  });
  await pageRecoveryJournal()?.clearAll();
}
