// Fixtures for the content store's tests: a fresh database with a store, and rows the tests build on.
import type { DatabaseHandle, SqlParameter } from '@/database';
import type { NodeConnection } from '@/database/nodeConnection';
import { sha256Hex } from '@/storage/randomness';
import { openMemoryDatabase, useDatabaseFixture } from '@/testing/databaseFixture';
import { SYNC_KINDS } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { writeContentRecord } from './recordWrite';
import { SqliteContentStore } from './SqliteContentStore';

/** The replica every fixture store serves. */
export const REPLICA = 'library:content-test';
/** The device every fixture store writes as. */
export const DEVICE = 'device-test';
/** A fixed time in the application's ISO form. */
export const T0 = '2026-03-01T09:30:00.000Z';

/** A store over a new in-memory database, with the handle and connection behind it. */
export interface ContentFixture {
  readonly connection: NodeConnection;
  readonly database: DatabaseHandle;
  readonly store: SqliteContentStore;
  readonly context: ContentStoreContext;
}

/** Opens a prepared in-memory database and a content store of `REPLICA` and `DEVICE` over it. */
export async function openContentFixture(): Promise<ContentFixture> {
  const { connection, database } = await openMemoryDatabase();
  return {
    connection,
    database,
    store: new SqliteContentStore(database, REPLICA, DEVICE),
    context: { database, replicaKey: REPLICA, deviceId: DEVICE },
  };
}

/** Gives each test of the calling file a fresh fixture (closed afterwards); call the result inside a test. */
export function useContentFixture(): () => ContentFixture {
  return useDatabaseFixture(openContentFixture, 'content fixture');
}

/** Writes a live book row with its pending record, as a book save would. */
export async function seedBook(context: ContentStoreContext, id: string, title = `Book ${id}`): Promise<void> {
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      'INSERT INTO books (id, title, description, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
      [id, title, '', T0, T0],
    );
    await writeContentRecord(transaction, context, {
      entityId: id, entityType: SYNC_KINDS.book, createdAt: T0, updatedAt: T0, payload: { title, description: '' },
    });
  });
}

/** Stores image bytes (without a record) and answers their content hash. */
export async function seedImageBytes(context: ContentStoreContext, bytes: Uint8Array = new Uint8Array([1, 2, 3])): Promise<string> {
  const hash = await sha256Hex(bytes);
  await context.database.runAsync(
    'INSERT INTO attachments (content_hash, mime_type, byte_size, bytes, created_at, pending) VALUES (?, ?, ?, ?, ?, 1)',
    [hash, 'image/png', bytes.length, bytes, T0],
  );
  return hash;
}

/** A statement a recording handle saw, with its bound values. */
export interface RecordedStatement {
  readonly sql: string;
  readonly values: readonly SqlParameter[];
}

/**
 * A handle that runs everything on `database` and records each statement it is given, transactions' included,
 * so that a test can ask SQLite how it would run them.
 */
export function recordingDatabase(database: DatabaseHandle): { database: DatabaseHandle; statements: RecordedStatement[] } {
  const statements: RecordedStatement[] = [];
  const note = <T>(sql: string, values: readonly SqlParameter[], run: () => Promise<T>) => {
    statements.push({ sql, values });
    return run();
  };
  return {
    statements,
    database: {
      ...database,
      runAsync: (sql, values = []) => note(sql, values, () => database.runAsync(sql, values)),
      getAllAsync: (sql, values = []) => note(sql, values, () => database.getAllAsync(sql, values)),
      getFirstAsync: (sql, values = []) => note(sql, values, () => database.getFirstAsync(sql, values)),
      withExclusiveTransactionAsync: (task) => database.withExclusiveTransactionAsync((transaction) => task({
        runAsync: (sql, values = []) => note(sql, values, () => transaction.runAsync(sql, values)),
        getAllAsync: (sql, values = []) => note(sql, values, () => transaction.getAllAsync(sql, values)),
        getFirstAsync: (sql, values = []) => note(sql, values, () => transaction.getFirstAsync(sql, values)),
      })),
    },
  };
}

/** How SQLite would run a recorded statement: the details of its query plan, joined by "; ". */
export async function queryPlan(connection: NodeConnection, statement: RecordedStatement): Promise<string> {
  const rows = await connection.getAllAsync<{ detail: string }>(`EXPLAIN QUERY PLAN ${statement.sql}`, statement.values);
  return rows.map((row) => row.detail).join('; ');
}
