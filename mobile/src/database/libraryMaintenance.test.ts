import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import type { DatabaseHandle } from './databaseHandle';
import { LIBRARY_TABLES, migrateLocalLibraryReplica, resetLibrarySyncBaseline, resetLocalLibraryData } from './libraryMaintenance';
import type { NodeConnection } from './nodeConnection';
import { libraryReplicaKey } from './replicaKey';

const T = '2026-03-01T09:30:00.000Z';
let connection: NodeConnection;
let database: DatabaseHandle;

async function record(replica: string, entity: string, revision: number, pending = 0) {
  await database.runAsync(
    'INSERT INTO sync_records VALUES (?, ?, \'document\', 1, ?, ?, \'device\', ?, ?, ?, NULL, \'{}\', ?, \'v-base\', \'v-ack\')',
    [replica, entity, revision, `change-${revision}`, T, T, 'f'.repeat(64), pending],
  );
}
const records = (replica: string) => database.getAllAsync(
  'SELECT entity_id, revision, pending, base_provider_version, acknowledged_provider_version FROM sync_records WHERE replica_key = ? ORDER BY entity_id',
  [replica],
);

beforeEach(async () => {
  ({ connection, database } = await openMemoryDatabase());
});
afterEach(() => connection.close());

it.each([
  ['abc', 'library:abc'],
  ['  id-1 \n', 'library:id-1'],
])('the replica key of %j is %j', (id, key) => {
  expect(libraryReplicaKey(id)).toBe(key);
});

it.each(['', '   '])('refuses the blank identity %j', (id) => {
  expect(() => libraryReplicaKey(id)).toThrow('A library identity is required for local storage isolation');
});

describe('migrateLocalLibraryReplica', () => {
  it('copies the source records as pending without provider versions, keeping the target\'s own rows', async () => {
    await record('library:old', 'e1', 1);
    await record('library:old', 'e2', 2);
    await record('library:new', 'e2', 7);
    await database.execAsync(`
      INSERT INTO sync_state VALUES ('library:new', 'cursor'), ('library:old', 'kept');
      CREATE TABLE accepted_drives (provider TEXT NOT NULL, account_id TEXT NOT NULL, PRIMARY KEY(provider, account_id));
      INSERT INTO accepted_drives VALUES ('google-drive', 'a');`);

    expect(await migrateLocalLibraryReplica('old', ' new ', database)).toBe(1);
    expect(await records('library:new')).toEqual([
      { entity_id: 'e1', revision: 1, pending: 1, base_provider_version: null, acknowledged_provider_version: null },
      { entity_id: 'e2', revision: 7, pending: 0, base_provider_version: 'v-base', acknowledged_provider_version: 'v-ack' },
    ]);
    expect(await records('library:old')).toHaveLength(2);
    expect(await database.getAllAsync('SELECT * FROM sync_state')).toEqual([{ replica_key: 'library:old', cursor: 'kept' }]);
    expect(await database.getAllAsync('SELECT * FROM accepted_drives')).toEqual([]);
  });

  it('works without the accepted drives table and does nothing for the same library', async () => {
    await record('library:old', 'e1', 1);
    expect(await migrateLocalLibraryReplica('old', 'old ', database)).toBe(0);
    expect(await records('library:old')).toHaveLength(1);
    expect(await migrateLocalLibraryReplica('old', 'other', database)).toBe(1);
  });
});

it('resetLibrarySyncBaseline forgets only that library\'s cursor, provider versions and uploads', async () => {
  await record('library:a', 'e1', 1);
  await record('library:b', 'e1', 1);
  await database.execAsync(`
    INSERT INTO sync_state VALUES ('library:a', 'c-a'), ('library:b', 'c-b');
    INSERT INTO blob_uploads VALUES ('library:a', 'h', '${T}'), ('library:b', 'h', '${T}');`);
  await resetLibrarySyncBaseline('a', database);
  expect(await records('library:a')).toEqual([
    { entity_id: 'e1', revision: 1, pending: 1, base_provider_version: null, acknowledged_provider_version: null },
  ]);
  expect(await records('library:b')).toEqual([
    { entity_id: 'e1', revision: 1, pending: 0, base_provider_version: 'v-base', acknowledged_provider_version: 'v-ack' },
  ]);
  expect(await database.getAllAsync('SELECT replica_key FROM sync_state')).toEqual([{ replica_key: 'library:b' }]);
  expect(await database.getAllAsync('SELECT replica_key FROM blob_uploads')).toEqual([{ replica_key: 'library:b' }]);
});

it('resetLocalLibraryData empties the library tables and, through the documents, the editor tables', async () => {
  await record('library:a', 'e1', 1);
  await database.execAsync(`
    INSERT INTO books (id, title, created_at, updated_at) VALUES ('b', 'B', '${T}', '${T}');
    INSERT INTO documents (id, book_id, title, body, created_at, updated_at) VALUES ('d', 'b', 'D', '', '${T}', '${T}');
    INSERT INTO document_blocks (id, document_id, block_type, order_key, content, created_at, updated_at) VALUES ('legacy:d', 'd', 'paragraph', 'a0', '', '${T}', '${T}');
    INSERT INTO editor_v2_drafts VALUES ('library:a', 'd', 1, '{}');
    INSERT INTO document_list_metadata VALUES ('d', '{}');
    INSERT INTO manuscript_snapshots VALUES ('snapshot:1', 'd', '{}');
    INSERT INTO document_attachments VALUES ('d', 'h', 0);
    INSERT INTO attachments (content_hash, mime_type, byte_size, created_at, pending) VALUES ('h', 'image/png', 1, '${T}', 0);
    INSERT INTO user_preferences VALUES ('user-preferences', '{}', '${T}');
    INSERT INTO sync_state VALUES ('library:a', 'c');
    INSERT INTO blob_uploads VALUES ('library:a', 'h', '${T}');`);
  await resetLocalLibraryData(database);
  for (const table of [...LIBRARY_TABLES, 'editor_v2_drafts', 'document_list_metadata']) {
    expect(await database.getFirstAsync(`SELECT count(*) AS n FROM ${table}`), table).toEqual({ n: 0 });
  }
});
