import { afterEach, beforeEach, expect, it } from 'vitest';
import { openNodeConnection, type NodeConnection } from './nodeConnection';
import { prepareDatabase } from './openDatabase';

const T = '2026-03-01T09:30:00.000Z';
const HASH = 'b'.repeat(64);
let connection: NodeConnection;

beforeEach(async () => {
  connection = openNodeConnection(':memory:');
  await prepareDatabase(connection);
  await connection.execAsync(`
    INSERT INTO documents (id, book_id, title, body, created_at, updated_at) VALUES ('d1', 'b1', 'Title', 'Body', '${T}', '${T}');
    INSERT INTO document_list_metadata VALUES ('d1', '{}');
    INSERT INTO document_blocks (id, document_id, block_type, order_key, content, created_at, updated_at) VALUES ('legacy:d1', 'd1', 'paragraph', 'a0', 'Body', '${T}', '${T}');
    INSERT INTO editor_v2_drafts VALUES ('library:a', 'd1', 1, '{}');
    INSERT INTO editor_v2_attachment_refs VALUES ('library:a', 'd1', '${HASH}');
    INSERT INTO editor_v2_recoveries VALUES ('library:a', 'd1', 's1', '{}');
    INSERT INTO editor_v2_recovery_refs VALUES ('library:a', 'd1', 's1', '${HASH}');
    INSERT INTO editor_v2_recovery_refs VALUES ('library:a', 'd1', 'prose-backup:1', '${'c'.repeat(64)}');
    INSERT INTO document_attachments VALUES ('d1', '${HASH}', 0);
    INSERT INTO manuscript_snapshots VALUES ('snapshot:1', 'd1', '{}');`);
});
afterEach(() => connection.close());

const count = async (table: string) =>
  (await connection.getFirstAsync<{ n: number }>(`SELECT count(*) AS n FROM ${table}`))?.n;

it.each([
  { change: "UPDATE documents SET body = 'New' WHERE id = 'd1'", metadata: 0 },
  { change: "UPDATE documents SET title = 'New' WHERE id = 'd1'", metadata: 1 },
  { change: "UPDATE documents SET body = body, updated_at = '2026-03-02T00:00:00.000Z' WHERE id = 'd1'", metadata: 0 },
])('list metadata after "$change": $metadata row', async ({ change, metadata }) => {
  await connection.execAsync(change);
  expect(await count('document_list_metadata')).toBe(metadata);
});

it('deleting a document takes its editor rows, list metadata and mirror block, not its attachment list', async () => {
  await connection.runAsync('DELETE FROM documents WHERE id = ?', ['d1']);
  for (const table of ['editor_v2_drafts', 'editor_v2_attachment_refs', 'editor_v2_recoveries', 'editor_v2_recovery_refs', 'document_list_metadata', 'document_blocks']) {
    expect(await count(table), table).toBe(0);
  }
  expect(await count('document_attachments')).toBe(1);
  expect(await count('manuscript_snapshots')).toBe(1);
});

it('lists each attachment reference once across drafts and recoveries', async () => {
  expect(await connection.getAllAsync('SELECT content_hash FROM editor_v2_all_attachment_refs ORDER BY content_hash'))
    .toEqual([{ content_hash: HASH }, { content_hash: 'c'.repeat(64) }]);
});

it.each([
  { statement: "UPDATE manuscript_snapshots SET payload_json = '{\"x\":1}'", error: 'Manuscript snapshots are immutable' },
  { statement: "INSERT INTO user_preferences VALUES ('other', '{}', '')", error: 'CHECK constraint failed' },
  { statement: "INSERT INTO document_blocks (id, document_id, block_type, order_key, content, created_at, updated_at) VALUES ('x', 'd1', 'table', 'a1', '', '', '')", error: 'CHECK constraint failed' },
  { statement: "INSERT INTO editor_v2_drafts VALUES ('library:a', 'missing', 1, '{}')", error: 'FOREIGN KEY constraint failed' },
  { statement: "INSERT INTO sync_state VALUES ('library:a', NULL), ('library:a', 'again')", error: 'UNIQUE constraint failed' },
])('refuses $statement', async ({ statement, error }) => {
  await expect(connection.execAsync(statement)).rejects.toThrow(error);
});
