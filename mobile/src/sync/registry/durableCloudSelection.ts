import type { DatabaseHandle, TransactionHandle } from '@/database';
import type { StringStore } from '@/storage';
import { ACTIVE_PROVIDER_KEY } from './backendDescriptor';

const CREATE_TABLE = 'CREATE TABLE IF NOT EXISTS cloud_selection (id INTEGER PRIMARY KEY CHECK(id=1), provider TEXT NOT NULL)';

/** Records the chosen backend kind in the local database, inside the caller's transaction. */
export async function publishCloudSelection(transaction: TransactionHandle, kind: string): Promise<void> {
  await transaction.runAsync(CREATE_TABLE);
  await transaction.runAsync('INSERT OR REPLACE INTO cloud_selection (id, provider) VALUES (1, ?)', [kind]);
}

/**
 * The preference storage with the active-backend key kept in the local database (so it changes together
 * with a library import); every other key goes to the preferences unchanged.
 */
export function durableCloudSelection(preferences: StringStore, openDatabase: () => Promise<DatabaseHandle>): StringStore {
  return {
    async get(key) {
      if (key !== ACTIVE_PROVIDER_KEY) return preferences.get(key);
      const database = await openDatabase();
      const table = await database.getFirstAsync("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = 'cloud_selection'");
      if (table !== undefined) {
        const row = await database.getFirstAsync<{ provider: string }>('SELECT provider FROM cloud_selection WHERE id = 1');
        if (row !== undefined) return row.provider;
      }
      return preferences.get(key);
    },
    async set(key, value) {
      if (key !== ACTIVE_PROVIDER_KEY) return preferences.set(key, value);
      const database = await openDatabase();
      await database.withExclusiveTransactionAsync((transaction) => publishCloudSelection(transaction, value));
    },
    async remove(key) {
      if (key === ACTIVE_PROVIDER_KEY) await (await openDatabase()).execAsync('DROP TABLE IF EXISTS cloud_selection');
      await preferences.remove(key);
    },
  };
}
