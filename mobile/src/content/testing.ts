// Fixtures for the content store's tests: a fresh database with a store, and rows the tests build on.
import type { DatabaseHandle } from '@/database';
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
