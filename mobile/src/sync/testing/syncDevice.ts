// A device for the engine's tests: its own SQLite database with the real content and sync record stores,
// syncing through a provider of a shared in-memory cloud.
import { SqliteContentStore } from '@/content';
import type { DatabaseHandle } from '@/database';
import type { NodeConnection } from '@/database/nodeConnection';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import { normalizeCloudProviderAdapter } from '../normalizeCloudProviderAdapter';
import { conflictIdSource } from '../reconcile';
import { SqliteLocalSyncStore } from '../store';
import { type SyncMode, type SyncOnceResult, createSyncOnce } from '../syncOnce';
import { type MemoryCloud, MemoryCloudProvider, type MemoryProviderOptions } from './memoryCloud';

/** The replica every test device serves. */
export const TEST_REPLICA = 'library:11111111-1111-4111-8111-111111111111';

/** One device: its database, stores and provider. */
export interface SyncDevice {
  readonly name: string;
  readonly connection: NodeConnection;
  readonly database: DatabaseHandle;
  readonly content: SqliteContentStore;
  readonly store: SqliteLocalSyncStore;
  readonly provider: MemoryCloudProvider;
  /** One sync pass over the wrapped provider, attachment bytes included. */
  sync(mode?: SyncMode): Promise<SyncOnceResult>;
}

/** Opens a device with a fresh database, writing as device id `name`. */
export async function openSyncDevice(name: string, cloud: MemoryCloud, options: MemoryProviderOptions = {}): Promise<SyncDevice> {
  const { connection, database } = await openMemoryDatabase();
  const provider = new MemoryCloudProvider(cloud, options);
  const store = new SqliteLocalSyncStore(database, TEST_REPLICA);
  const wrapped = normalizeCloudProviderAdapter(provider);
  return {
    name,
    connection,
    database,
    content: new SqliteContentStore(database, TEST_REPLICA, name),
    store,
    provider,
    sync: (mode = 'synchronize') =>
      createSyncOnce({ store, provider: wrapped, ids: conflictIdSource, blobs: { local: store, provider: wrapped }, mode })(),
  };
}
