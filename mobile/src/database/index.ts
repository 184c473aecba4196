export type {
  DatabaseConnection, DatabaseHandle, EncodedText, OpenDatabase, RunResult, SqlParameter, SqlRow, SqlValue, TransactionHandle,
} from './databaseHandle';
export { isEncodedText } from './databaseHandle';
export { rememberTextUtf8 } from './worker/textParameters';
export { KeptUtf8 } from './keptUtf8';
export { DATABASE_PRAGMA_SQL, SYNC_DATABASE_VERSION, SYNC_SCHEMA_SQL } from './schema';
export { UPGRADE_STEPS } from './upgradeSteps';
export type { UpgradeStep } from './upgradeSteps';
export { LARGE_CACHE_KIB, NEWER_DATABASE_MESSAGE, prepareDatabase, readUserVersion } from './openDatabase';
export type { PrepareObserver } from './openDatabase';
export { databaseUpgradeProgress, isDatabaseUpgrading, subscribeDatabaseUpgrade } from './databaseUpgrade';
export type { UpgradeProgress } from './databaseUpgrade';
export { openRecoveringConnection, isStorageFailure } from './recoveringConnection';
export type { ClosableConnection } from './recoveringConnection';
export { LocalTransactionError, localTransactionFailureKind } from './localTransactionError';
export type { LocalTransactionFailureKind } from './localTransactionError';
export { DISK_FULL_MESSAGE, SQLITE_FULL, SQLITE_IOERR, SqliteError, isDiskFullError, primaryResultCode } from './sqliteError';
export { createSingleWindowDatabase } from './singleWindowDatabase';
export {
  DATABASE_CHANNEL, OWNER_ANSWER_TIMEOUT_MS, OWNER_LOCK, OWNER_TIMEOUT_MESSAGE, TRANSACTION_LOCK, createWebSharedDatabase,
} from './webSharedDatabase';
export { OWNER_CACHE_KIB, getSyncDatabase, initializeSyncDatabase, openLocalDatabase } from './syncDatabase';
export { libraryReplicaKey } from './replicaKey';
export {
  LIBRARY_TABLES, migrateLocalLibraryReplica, resetLibrarySyncBaseline, resetLocalLibraryData,
} from './libraryMaintenance';
export { RECOVERY_JOURNAL_DATABASE, openRecoveryJournal, pageRecoveryJournal } from './recoveryJournal';
export type { JournalRow, RecoveryJournal } from './recoveryJournal';
