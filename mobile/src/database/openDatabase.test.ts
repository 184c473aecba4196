import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseConnection } from './databaseHandle';
import { VERSION_2_FILE, VERSION_9_FILE } from './fixtures/legacyFiles';
import { openNodeConnection, type NodeConnection } from './nodeConnection';
import { writeVersion2Library } from './fixtures/legacyLibrary';
import { LARGE_CACHE_KIB, NEWER_DATABASE_MESSAGE, prepareDatabase, readUserVersion } from './openDatabase';
import { DOCUMENT_BLOCKS_TABLE_SQL } from './schema';
import { UPGRADE_STEPS } from './upgradeSteps';

// Every object of a version-14 file; nothing of the cloud-sync tables made outside the version chain.
const SCHEMA_LISTING = [
  'index attachments autoindex', 'index blob_uploads autoindex', 'index books autoindex',
  'index document_attachments autoindex', 'index document_blocks autoindex', 'index document_blocks autoindex',
  'index document_blocks_document_order_idx document_blocks', 'index document_list_metadata autoindex',
  'index document_list_metadata_type_idx document_list_metadata',
  'index documents autoindex', 'index documents_book_idx documents', 'index documents_deleted_book_idx documents',
  'index documents_deleted_updated_idx documents', 'index documents_purge_idx documents', 'index editor_v2_attachment_hash_idx editor_v2_attachment_refs',
  'index editor_v2_attachment_refs autoindex', 'index editor_v2_drafts autoindex', 'index editor_v2_recoveries autoindex',
  'index editor_v2_recovery_refs autoindex', 'index manuscript_snapshots autoindex',
  'index manuscript_snapshots_document_idx manuscript_snapshots', 'index sync_records autoindex',
  'index sync_records_change_idx sync_records', 'index sync_records_pending_idx sync_records', 'index sync_state autoindex',
  'index user_preferences autoindex',
  'table attachments', 'table blob_uploads', 'table books', 'table document_attachments', 'table document_blocks',
  'table document_list_metadata', 'table documents', 'table editor_v2_attachment_refs', 'table editor_v2_drafts',
  'table editor_v2_recoveries', 'table editor_v2_recovery_refs', 'table manuscript_snapshots', 'table sync_records',
  'table sync_state', 'table user_preferences',
  'trigger document_list_metadata_delete documents', 'trigger document_list_metadata_update documents',
  'trigger manuscript_snapshots_immutable manuscript_snapshots',
  'view editor_v2_all_attachment_refs',
];

// Column name, declared type, NOT NULL, default and primary-key position, per table.
const COLUMNS: Record<string, string> = {
  sync_records: 'replica_key TEXT! pk1|entity_id TEXT! pk2|entity_type TEXT!|schema_version INTEGER!|revision INTEGER!|change_id TEXT!|device_id TEXT!|created_at TEXT!|updated_at TEXT!|content_hash TEXT!|deleted_at TEXT|payload_json TEXT|pending INTEGER!|base_provider_version TEXT|acknowledged_provider_version TEXT',
  sync_state: 'replica_key TEXT pk1|cursor TEXT',
  user_preferences: 'id TEXT pk1|payload_json TEXT!|updated_at TEXT!',
  books: "id TEXT pk1|title TEXT!|description TEXT! =''|cover_attachment_id TEXT|created_at TEXT!|updated_at TEXT!|deleted_at TEXT|purge_at TEXT",
  documents: 'id TEXT pk1|book_id TEXT!|title TEXT!|body TEXT!|created_at TEXT!|updated_at TEXT!|deleted_at TEXT|purge_at TEXT',
  editor_v2_drafts: 'replica_key TEXT! pk1|document_id TEXT! pk2|revision INTEGER!|payload_json TEXT!',
  editor_v2_attachment_refs: 'replica_key TEXT! pk1|document_id TEXT! pk2|content_hash TEXT! pk3',
  editor_v2_recoveries: 'replica_key TEXT! pk1|document_id TEXT! pk2|session_id TEXT! pk3|payload_json TEXT!',
  editor_v2_recovery_refs: 'replica_key TEXT! pk1|document_id TEXT! pk2|session_id TEXT! pk3|content_hash TEXT! pk4',
  editor_v2_all_attachment_refs: 'replica_key TEXT|document_id TEXT|content_hash TEXT',
  document_list_metadata: 'document_id TEXT pk1|payload_json TEXT!',
  document_blocks: "id TEXT pk1|document_id TEXT!|block_type TEXT!|order_key TEXT!|content TEXT!|attributes_json TEXT! ='{}'|revision INTEGER! =1|created_at TEXT!|updated_at TEXT!|deleted_at TEXT",
  attachments: 'content_hash TEXT pk1|mime_type TEXT!|byte_size INTEGER!|bytes BLOB|created_at TEXT!|pending INTEGER!|uploaded_at TEXT|discarded_at TEXT',
  blob_uploads: 'replica_key TEXT! pk1|content_hash TEXT! pk2|uploaded_at TEXT!',
  manuscript_snapshots: 'id TEXT pk1|document_id TEXT!|payload_json TEXT!',
  document_attachments: 'document_id TEXT! pk1|content_hash TEXT! pk2|position INTEGER!',
};

type Column = { name: string; type: string; notnull: number; dflt_value: string | null; pk: number };

async function schemaListing(connection: DatabaseConnection): Promise<string[]> {
  const rows = await connection.getAllAsync<{ type: string; name: string; tbl_name: string }>(
    'SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name',
  );
  return rows.map(({ type, name, tbl_name }) => (name.startsWith('sqlite_autoindex_')
    ? `${type} ${tbl_name} autoindex`
    : [type, name, tbl_name === name ? '' : tbl_name].join(' ').trim())).sort();
}

async function columnsOf(connection: DatabaseConnection, table: string, ordered: boolean): Promise<string> {
  const columns = await connection.getAllAsync<Column>('SELECT * FROM pragma_table_info(?)', [table]);
  const described = columns.map(({ name, type, notnull, dflt_value, pk }) => `${name} ${type}${notnull ? '!' : ''}${dflt_value === null ? '' : ` =${dflt_value}`}${pk ? ` pk${pk}` : ''}`);
  return (ordered ? described : described.sort()).join('|');
}

/** Records which upgrade steps a connection was asked to run. */
function recordingSteps(connection: DatabaseConnection): { connection: DatabaseConnection; steps: number[] } {
  const steps: number[] = [];
  return {
    steps,
    connection: {
      ...connection,
      execAsync: async (sql) => {
        const step = UPGRADE_STEPS.find((candidate) => candidate.sql === sql);
        if (step) steps.push(step.version);
        await connection.execAsync(sql);
      },
    },
  };
}

let directory: string;
let opened: NodeConnection[];
const open = (name = 'tavrin.db') => {
  const connection = openNodeConnection(join(directory, name));
  opened.push(connection);
  return connection;
};

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), 'tavrin-db-'));
  opened = [];
});
afterEach(() => {
  for (const connection of opened) connection.close();
  rmSync(directory, { recursive: true, force: true });
});

describe('a new file', () => {
  it('gets every table, index, trigger and view of version 14 and nothing else', async () => {
    const connection = open();
    await prepareDatabase(connection);
    expect(await readUserVersion(connection)).toBe(14);
    expect(await schemaListing(connection)).toEqual([...SCHEMA_LISTING].sort());
    for (const [table, columns] of Object.entries(COLUMNS)) {
      expect(await columnsOf(connection, table, true), table).toBe(columns);
    }
    expect(await connection.getFirstAsync('PRAGMA foreign_keys')).toEqual({ foreign_keys: 1 });
  });

  it('opens again without running anything more', async () => {
    await prepareDatabase(open());
    const { connection, steps } = recordingSteps(open());
    await prepareDatabase(connection);
    expect(steps).toEqual([]);
    expect(await readUserVersion(connection)).toBe(14);
  });
});

describe('an older file', () => {
  it.each([
    { version: 2, fixture: VERSION_2_FILE, steps: [3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14] },
    { version: 9, fixture: VERSION_9_FILE, steps: [10, 11, 12, 13, 14] },
  ])('at version $version runs exactly steps $steps and ends with the current objects', async ({ fixture, steps }) => {
    const legacy = open();
    await legacy.execAsync(fixture);
    const recorded = recordingSteps(legacy);
    await prepareDatabase(recorded.connection);
    expect(recorded.steps).toEqual(steps);
    expect(await readUserVersion(legacy)).toBe(14);

    // Added columns land at the end of their tables, so the columns are compared as sets.
    const fresh = open('fresh.db');
    await prepareDatabase(fresh);
    expect(await schemaListing(legacy)).toEqual(await schemaListing(fresh));
    for (const table of Object.keys(COLUMNS)) {
      expect(await columnsOf(legacy, table, false), table).toBe(await columnsOf(fresh, table, false));
    }
  });

  it('gives trashed rows a purge time 30 days on in the ISO form and every document its mirror block', async () => {
    const connection = open();
    await connection.execAsync(VERSION_2_FILE);
    await prepareDatabase(connection);
    expect(await connection.getAllAsync('SELECT id, purge_at FROM books ORDER BY id')).toEqual([
      { id: 'book-live', purge_at: null },
      { id: 'book-trashed', purge_at: '2025-01-31T10:00:00.000Z' },
    ]);
    // Across a month end, and compared as text with the application's own times.
    expect(await connection.getAllAsync('SELECT id, purge_at FROM documents ORDER BY id')).toEqual([
      { id: 'doc-live', purge_at: null },
      { id: 'doc-trashed', purge_at: '2025-03-30T23:30:00.000Z' },
    ]);
    expect(await connection.getAllAsync(
      'SELECT id, document_id, block_type, order_key, content, attributes_json, revision, created_at, updated_at, deleted_at FROM document_blocks ORDER BY id',
    )).toEqual([
      { id: 'legacy:doc-live', document_id: 'doc-live', block_type: 'paragraph', order_key: 'a0', content: 'Body one', attributes_json: '{}', revision: 1, created_at: '2025-01-02T00:00:00.000Z', updated_at: '2025-01-03T00:00:00.000Z', deleted_at: null },
      { id: 'legacy:doc-trashed', document_id: 'doc-trashed', block_type: 'paragraph', order_key: 'a0', content: 'Body two', attributes_json: '{}', revision: 1, created_at: '2025-01-02T00:00:00.000Z', updated_at: '2025-01-04T00:00:00.000Z', deleted_at: '2025-02-28T23:30:00.000Z' },
    ]);
    expect(await connection.getFirstAsync('SELECT title, description FROM books WHERE id = ?', ['book-live']))
      .toEqual({ title: 'Live', description: '' });
    expect(await connection.getFirstAsync('SELECT bytes, uploaded_at, discarded_at FROM attachments'))
      .toEqual({ bytes: new Uint8Array([1, 2, 3]), uploaded_at: null, discarded_at: null });
  });

  it('runs the steps with temporary data in memory and a large cache, says so once, and restores the defaults', async () => {
    const connection = open();
    await connection.execAsync(VERSION_2_FILE);
    const seen: string[] = [];
    const watched: DatabaseConnection = {
      ...connection,
      execAsync: async (sql) => {
        if (UPGRADE_STEPS.some((step) => step.sql === sql)) {
          const store = await connection.getFirstAsync<{ temp_store: number }>('PRAGMA temp_store');
          const cache = await connection.getFirstAsync<{ cache_size: number }>('PRAGMA cache_size');
          seen.push(`${store?.temp_store}/${cache?.cache_size}`);
        }
        await connection.execAsync(sql);
      },
    };
    const started: number[] = [];
    const progress: string[] = [];
    await prepareDatabase(watched, { upgradeStarted: (version) => started.push(version), upgradeProgress: (done, total) => progress.push(`${done}/${total}`) });
    expect(seen).toEqual(Array(12).fill(`2/-${LARGE_CACHE_KIB}`));
    expect(started).toEqual([2]);
    expect(progress).toEqual(Array.from({ length: 13 }, (_, done) => `${done}/12`));
    expect(await connection.getFirstAsync('PRAGMA temp_store')).toEqual({ temp_store: 0 });
    expect(await connection.getFirstAsync('PRAGMA cache_size')).toEqual({ cache_size: -2000 });

    // Neither a new file nor a current one is an upgrade.
    await prepareDatabase(connection, { upgradeStarted: (version) => started.push(version) });
    await prepareDatabase(open('new.db'), { upgradeStarted: (version) => started.push(version) });
    expect(started).toEqual([2]);
  });

  it('upgrades a generated version-2 library: one mirror block per document, every trashed one purgeable', async () => {
    const connection = open();
    const totals = await writeVersion2Library(connection, { books: 10, documents: 600, bodyLength: 2000 });
    await prepareDatabase(connection);
    expect(await connection.getFirstAsync(
      `SELECT count(*) AS blocks, sum(length(content)) AS characters,
         sum(deleted_at IS NOT NULL) AS trashed FROM document_blocks WHERE id = 'legacy:' || document_id`,
    )).toEqual({ blocks: totals.documents, characters: totals.bodyCharacters, trashed: totals.trashedDocuments });
    expect(await connection.getFirstAsync('SELECT count(*) AS n FROM documents WHERE deleted_at IS NOT NULL AND purge_at IS NULL'))
      .toEqual({ n: 0 });
  });

  it('gives no mirror block to a document that has blocks already, and builds the blocks\' index over all of them', async () => {
    const connection = open();
    await connection.execAsync(`${VERSION_2_FILE}\n${DOCUMENT_BLOCKS_TABLE_SQL}
      INSERT INTO document_blocks (id, document_id, block_type, order_key, content, created_at, updated_at)
      VALUES ('own:doc-live', 'doc-live', 'heading', 'a0', 'Own block', '2025-01-02T00:00:00.000Z', '2025-01-02T00:00:00.000Z');`);
    await prepareDatabase(connection);
    expect(await connection.getAllAsync('SELECT id, document_id, content FROM document_blocks ORDER BY id')).toEqual([
      { id: 'legacy:doc-trashed', document_id: 'doc-trashed', content: 'Body two' },
      { id: 'own:doc-live', document_id: 'doc-live', content: 'Own block' },
    ]);
    expect(await connection.getAllAsync(
      'SELECT id FROM document_blocks INDEXED BY document_blocks_document_order_idx WHERE document_id = ?', ['doc-live'],
    )).toEqual([{ id: 'own:doc-live' }]);
    expect(await connection.getFirstAsync("SELECT count(*) AS left FROM sqlite_temp_master WHERE type = 'table'")).toEqual({ left: 0 });
  });

  it('keeps the rows of a version-9 file as they were', async () => {
    const connection = open();
    await connection.execAsync(VERSION_9_FILE);
    await prepareDatabase(connection);
    expect(await connection.getAllAsync('SELECT id, revision, updated_at FROM document_blocks'))
      .toEqual([{ id: 'legacy:doc-1', revision: 3, updated_at: '2025-01-05T00:00:00.000Z' }]);
    expect(await connection.getFirstAsync('SELECT payload_json FROM user_preferences'))
      .toEqual({ payload_json: '{"theme":"dark"}' });
  });
});

describe('a file the upgrade cannot finish', () => {
  it('refuses a newer file and leaves its version, objects and rows alone', async () => {
    const connection = open();
    await connection.execAsync("CREATE TABLE later_table (value TEXT); INSERT INTO later_table VALUES ('kept'); PRAGMA user_version = 15;");
    const before = await schemaListing(connection);

    await expect(prepareDatabase(connection)).rejects.toThrow(NEWER_DATABASE_MESSAGE);
    expect(await readUserVersion(connection)).toBe(15);
    expect(await schemaListing(connection)).toEqual(before);
    expect(await connection.getAllAsync('SELECT value FROM later_table')).toEqual([{ value: 'kept' }]);
    // Every later open is refused the same way.
    await expect(prepareDatabase(open())).rejects.toThrow(NEWER_DATABASE_MESSAGE);
  });

  it('leaves the file as it was when a step fails midway, and the next open runs every step again', async () => {
    const connection = open();
    // A stray table takes the name of an index that step 13 creates after its first table.
    await connection.execAsync(`${VERSION_2_FILE}\nCREATE TABLE editor_v2_attachment_hash_idx (x);`);
    const before = await schemaListing(connection);

    await expect(prepareDatabase(connection)).rejects.toThrow('there is already a table named editor_v2_attachment_hash_idx');
    // Nothing of steps 3 to 12 stayed either: the file is not half upgraded.
    expect(await readUserVersion(connection)).toBe(2);
    expect(await schemaListing(connection)).toEqual(before);
    expect(await connection.getFirstAsync('SELECT count(*) AS blocks FROM sqlite_master WHERE name = ?', ['document_blocks'])).toEqual({ blocks: 0 });

    await connection.execAsync('DROP TABLE editor_v2_attachment_hash_idx');
    const { connection: again, steps } = recordingSteps(open());
    await prepareDatabase(again);
    expect(steps).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    expect(await readUserVersion(again)).toBe(14);
    expect(await again.getFirstAsync('SELECT count(*) AS blocks FROM document_blocks')).toEqual({ blocks: 2 });
  });
});
