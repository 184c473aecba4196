import { browserLockService } from '@/storage/operationLock';
import type { DatabaseHandle } from './databaseHandle';
import { setDatabaseUpgradeProgress, setDatabaseUpgrading } from './databaseUpgrade';
import { LARGE_CACHE_KIB, prepareDatabase } from './openDatabase';
import { openRecoveringConnection } from './recoveringConnection';
import { createSingleWindowDatabase } from './singleWindowDatabase';
import { createWebSharedDatabase } from './webSharedDatabase';
import { openWorkerConnection, type WorkerConnection } from './worker/workerConnection';

let opening: Promise<DatabaseHandle> | null = null;

/** The owner's page cache in KiB (SQLite's negative form): 64 MiB, which keeps a repeated scan in memory. */
export const OWNER_CACHE_KIB = LARGE_CACHE_KIB;

/**
 * Opens "tavrin.db" in a new SQLite worker and prepares it (pragmas, version check, upgrades); with
 * `exclusive`, as the owner window that alone uses the file. While older files are upgraded,
 * `isDatabaseUpgrading` answers true.
 */
export async function openLocalDatabase(exclusive: boolean): Promise<WorkerConnection> {
  const connection = await openWorkerConnection();
  try {
    try {
      await prepareDatabase(connection, { upgradeStarted: () => setDatabaseUpgrading(true), upgradeProgress: setDatabaseUpgradeProgress });
    } finally {
      setDatabaseUpgrading(false);
    }
    // Nobody but the owner opens the file, so it may keep SQLite's file lock and its page cache between
    // transactions instead of rereading the file for each one. Set after the pragma script.
    if (exclusive) await connection.execAsync(`PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -${OWNER_CACHE_KIB};`);
  } catch (failure) {
    await connection.close().catch(() => undefined);
    throw failure;
  }
  return connection;
}

// The connection is replaced after the storage failed under it (a full disk), so saving resumes once
// space returns without a restart.
async function openHandle(): Promise<DatabaseHandle> {
  if (browserLockService() && typeof BroadcastChannel === 'function') {
    const shared = createWebSharedDatabase(() => openRecoveringConnection(() => openLocalDatabase(true)));
    // Makes this window the owner, or proves that an owner answers.
    await shared.getFirstAsync('SELECT 1');
    return shared;
  }
  return createSingleWindowDatabase(await openRecoveringConnection(() => openLocalDatabase(false)));
}

/** The one database handle of this window, opened and migrated on first use; a failed open is retried. */
export function getSyncDatabase(): Promise<DatabaseHandle> {
  opening ??= openHandle().catch((failure: unknown) => {
    opening = null;
    throw failure;
  });
  return opening;
}

/** Opens the database (the start-up step "local database"); nothing else. */
export async function initializeSyncDatabase(): Promise<void> {
  await getSyncDatabase();
}
