export type {
  DatabaseConnection, DatabaseHandle, OpenDatabase, RunResult, SqlRow, SqlValue, TransactionHandle,
} from './databaseHandle';
export { DATABASE_PRAGMA_SQL, SYNC_DATABASE_VERSION, SYNC_SCHEMA_SQL } from './schema';
export { UPGRADE_STEPS } from './upgradeSteps';
export type { UpgradeStep } from './upgradeSteps';
export { NEWER_DATABASE_MESSAGE, prepareDatabase, readUserVersion } from './openDatabase';
export { LocalTransactionError, localTransactionFailureKind } from './localTransactionError';
export type { LocalTransactionFailureKind } from './localTransactionError';
export { SqliteError } from './sqliteError';
export { createSingleWindowDatabase } from './singleWindowDatabase';
export {
  DATABASE_CHANNEL, OWNER_ANSWER_TIMEOUT_MS, OWNER_LOCK, OWNER_TIMEOUT_MESSAGE, TRANSACTION_LOCK, createWebSharedDatabase,
} from './webSharedDatabase';
export { OWNER_CACHE_KIB, getSyncDatabase, initializeSyncDatabase, openLocalDatabase } from './syncDatabase';
export { libraryReplicaKey } from './replicaKey';
export {
  LIBRARY_TABLES, migrateLocalLibraryReplica, resetLibrarySyncBaseline, resetLocalLibraryData,
} from './libraryMaintenance';
