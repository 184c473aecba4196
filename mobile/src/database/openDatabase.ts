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

// Each script runs in its own transaction, so a failure leaves the file exactly at the last completed
// step (its user_version included) and the next open resumes from there.
async function runInTransaction(connection: DatabaseConnection, sql: string): Promise<void> {
  await connection.execAsync('BEGIN');
  try {
    await connection.execAsync(sql);
    await connection.execAsync('COMMIT');
  } catch (failure) {
    await connection.execAsync('ROLLBACK').catch(() => undefined);
    throw failure;
  }
}

/**
 * Brings a freshly opened connection to the current format: pragmas, then the creation script for a new
 * file or the missing upgrade steps. A newer file is refused and left as it is.
 */
export async function prepareDatabase(connection: DatabaseConnection): Promise<void> {
  await connection.execAsync(DATABASE_PRAGMA_SQL);
  const version = await readUserVersion(connection);
  if (version > SYNC_DATABASE_VERSION) throw new Error(NEWER_DATABASE_MESSAGE);
  if (version === 0) {
    await runInTransaction(connection, `${SYNC_SCHEMA_SQL}\nPRAGMA user_version = ${SYNC_DATABASE_VERSION};`);
    return;
  }
  for (const step of UPGRADE_STEPS) {
    if (step.version > version) await runInTransaction(connection, step.sql);
  }
}
