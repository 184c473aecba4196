import { browserLockService } from '@/storage/operationLock';
import type { DatabaseHandle } from './databaseHandle';
import { prepareDatabase } from './openDatabase';
import { createSingleWindowDatabase } from './singleWindowDatabase';
import { createWebSharedDatabase } from './webSharedDatabase';
import { openWorkerConnection } from './worker/workerConnection';

let opening: Promise<DatabaseHandle> | null = null;

// Opening steps after the choice of handle: the worker's connection, the pragma script, the version
// check and the upgrades. The owner of the shared database keeps SQLite's file lock (nobody else opens
// the file) and a large page cache; both are set after the pragma script.
/** The owner's page cache in KiB (SQLite's negative form): 64 MiB, which keeps a repeated scan in memory. */
export const OWNER_CACHE_KIB = 65536;

async function openPrepared(exclusive: boolean) {
  const connection = await openWorkerConnection();
  try {
    await prepareDatabase(connection);
    if (exclusive) await connection.execAsync(`PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -${OWNER_CACHE_KIB};`);
  } catch (failure) {
    await connection.close().catch(() => undefined);
    throw failure;
  }
  return connection;
}

async function openHandle(): Promise<DatabaseHandle> {
  if (browserLockService() && typeof BroadcastChannel === 'function') {
    const shared = createWebSharedDatabase(() => openPrepared(true));
    // Makes this window the owner, or proves that an owner answers.
    await shared.getFirstAsync('SELECT 1');
    return shared;
  }
  return createSingleWindowDatabase(await openPrepared(false));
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
