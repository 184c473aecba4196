import { getSyncDatabase } from '@/database';
import { SqliteLocalSyncStore } from './SqliteLocalSyncStore';

/** A new record store of the replica on the window's shared database handle; one per call. */
export async function createSqliteLocalSyncStore(replicaKey: string): Promise<SqliteLocalSyncStore> {
  return new SqliteLocalSyncStore(await getSyncDatabase(), replicaKey);
}
