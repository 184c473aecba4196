import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { DatabaseHandle } from '../../mobile/src/database/databaseHandle';
import { openNodeConnection } from '../../mobile/src/database/nodeConnection';
import { prepareDatabase } from '../../mobile/src/database/openDatabase';
import { createSingleWindowDatabase } from '../../mobile/src/database/singleWindowDatabase';

/** Runs `work` on a prepared native SQLite file in a new temporary folder, removed afterwards: the baseline's database. */
export async function withNativeDatabase<T>(prefix: string, work: (database: DatabaseHandle) => Promise<T>): Promise<T> {
  const directory = mkdtempSync(join(tmpdir(), prefix));
  const connection = openNodeConnection(join(directory, 'tavrin.db'));
  try {
    await prepareDatabase(connection);
    return await work(createSingleWindowDatabase(connection));
  } finally {
    connection.close();
    rmSync(directory, { recursive: true, force: true });
  }
}
