import { type DatabaseHandle, type RecoveryJournal, getSyncDatabase, pageRecoveryJournal } from '@/database';
import { type WriteFailureReporter, observeWrites, reportStorageFailure } from './observeWrites';
import { SqliteContentStore } from './SqliteContentStore';

/** Answers the content store of a replica and device; see `createSqliteContentStore`. */
export type ContentStoreFactory = (replicaKey: string, deviceId: string) => Promise<SqliteContentStore>;

/**
 * A factory that keeps one store, made on the database `open` answers and wrapped so that failed
 * writes go to `report`: the same pair of replica key and device id gets the kept store, another pair
 * a new store that replaces it.
 */
export function createContentStoreFactory(
  open: () => Promise<DatabaseHandle>,
  report: WriteFailureReporter,
  journal: () => RecoveryJournal | null = () => null,
): ContentStoreFactory {
  let kept: { key: string; store: SqliteContentStore } | null = null;
  return async (replicaKey, deviceId) => {
    const key = JSON.stringify([replicaKey, deviceId]);
    if (kept?.key === key) return kept.store;
    const database = await open();
    // Another call for the same pair may have finished while this one waited for the database.
    if (kept?.key === key) return kept.store;
    const store = observeWrites(new SqliteContentStore(database, replicaKey, deviceId, journal()), report);
    kept = { key, store };
    return store;
  };
}

/**
 * The content store of a replica and device on the window's shared database handle, kept while the
 * pair stays the same; its failed writes are reported as storage failures, and the editor's recovery
 * records go to the page's recovery journal.
 */
export const createSqliteContentStore: ContentStoreFactory = createContentStoreFactory(getSyncDatabase, reportStorageFailure, pageRecoveryJournal);
