import type { DatabaseConnection } from './databaseHandle';
import { DATABASE_PRAGMA_SQL, SYNC_DATABASE_VERSION, SYNC_SCHEMA_SQL } from './schema';
import { UPGRADE_STEPS } from './upgradeSteps';

/** The message of the refusal to open a file written by a later release. */
export const NEWER_DATABASE_MESSAGE = 'Local database was created by a newer Tavrin version';

/** The stored file format version; a missing value counts as 0. */
export async function readUserVersion(connection: DatabaseConnection): Promise<number> {
  const row = await connection.getFirstAsync<{ user_version: number }>('PRAGMA user_version');
  return Number(row?.user_version ?? 0);
}

// Runs the scripts in one transaction, calling `before` ahead of each: a failure (or a crash) midway leaves
// the file as it was, its version included, and the next open runs them all again.
async function runInTransaction(connection: DatabaseConnection, scripts: readonly string[], before?: (index: number) => void): Promise<void> {
  await connection.execAsync('BEGIN');
  try {
    for (const [index, sql] of scripts.entries()) {
      before?.(index);
      await connection.execAsync(sql);
    }
    await connection.execAsync('COMMIT');
  } catch (failure) {
    await connection.execAsync('ROLLBACK').catch(() => undefined);
    throw failure;
  }
}

/** A large page cache in KiB (SQLite's negative form): 64 MiB, enough to keep a library's pages in memory. */
export const LARGE_CACHE_KIB = 65536;

// Upgrade steps copy whole tables and build indexes over them. With the default 2 MB cache and temporary
// files, a library of a few MB spills to temporary files, which the IndexedDB back-end makes slow beyond
// use; in memory, with a large cache, the same steps take seconds.
const UPGRADE_PRAGMA_SQL = `PRAGMA temp_store = MEMORY; PRAGMA cache_size = -${LARGE_CACHE_KIB};`;
// SQLite's own defaults, for what runs after the upgrade.
const DEFAULT_PRAGMA_SQL = 'PRAGMA temp_store = DEFAULT; PRAGMA cache_size = -2000;';

/** What the caller of `prepareDatabase` may want to know while it runs. */
export interface PrepareObserver {
  /** Called once, before the first upgrade step of an older file runs (not for a new file). */
  upgradeStarted?(fromVersion: number): void;
  /** Called before each upgrade step and once after the last: `done` of the `total` steps are finished. */
  upgradeProgress?(done: number, total: number): void;
}

/**
 * Brings a freshly opened connection to the current format: pragmas, then the creation script for a new
 * file or the missing upgrade steps. A newer file is refused and left as it is.
 */
export async function prepareDatabase(connection: DatabaseConnection, observer: PrepareObserver = {}): Promise<void> {
  await connection.execAsync(DATABASE_PRAGMA_SQL);
  const version = await readUserVersion(connection);
  if (version > SYNC_DATABASE_VERSION) throw new Error(NEWER_DATABASE_MESSAGE);
  if (version === 0) {
    await runInTransaction(connection, [`${SYNC_SCHEMA_SQL}\nPRAGMA user_version = ${SYNC_DATABASE_VERSION};`]);
    return;
  }
  const steps = UPGRADE_STEPS.filter((step) => step.version > version);
  if (steps.length === 0) return;
  observer.upgradeStarted?.(version);
  await connection.execAsync(UPGRADE_PRAGMA_SQL);
  try {
    // All the steps commit together: each commit writes the pages it changed to the browser's storage, and
    // pages that several steps change (the schema's, the tables') would be written once per step.
    await runInTransaction(connection, steps.map((step) => step.sql), (done) => observer.upgradeProgress?.(done, steps.length));
    observer.upgradeProgress?.(steps.length, steps.length);
  } finally {
    await connection.execAsync(DEFAULT_PRAGMA_SQL).catch(() => undefined);
  }
}
