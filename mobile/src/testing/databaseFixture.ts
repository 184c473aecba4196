// Test fixtures over a fresh in-memory database with the full schema.
import { afterEach, beforeEach } from 'vitest';
import { type DatabaseHandle, createSingleWindowDatabase, prepareDatabase } from '@/database';
import { type NodeConnection, openNodeConnection } from '@/database/nodeConnection';

/** A prepared in-memory database: the connection to close and the handle the stores use. */
export interface MemoryDatabase {
  readonly connection: NodeConnection;
  readonly database: DatabaseHandle;
}

/** Opens an in-memory database, brings it to the current schema and wraps it in a single-window handle. */
export async function openMemoryDatabase(): Promise<MemoryDatabase> {
  const connection = openNodeConnection(':memory:');
  await prepareDatabase(connection);
  return { connection, database: createSingleWindowDatabase(connection) };
}

/**
 * Gives each test of the calling file a fresh fixture from `open` (its connection closed afterwards);
 * call the result inside a test.
 */
export function useDatabaseFixture<Fixture extends MemoryDatabase>(open: () => Promise<Fixture>, name: string): () => Fixture {
  let current: Fixture | undefined;
  beforeEach(async () => {
    current = await open();
  });
  afterEach(() => current?.connection.close());
  return () => {
    if (current === undefined) throw new Error(`The ${name} exists only inside a test`);
    return current;
  };
}
