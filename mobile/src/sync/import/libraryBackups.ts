// Local backups of the whole library, taken before a cloud import or a restore replaces it. Each
// library keeps its newest few; older ones go with the image bytes they hold.
import type { DatabaseHandle, SqlRow, SqlValue, TransactionHandle } from '@/database';
import { createUuid } from '@/storage/randomness';

/** The tables a backup holds, in the order they are written back; deletion runs in reverse. */
export const BACKUP_TABLES = [
  'books', 'documents', 'document_blocks', 'manuscript_snapshots', 'attachments', 'document_attachments',
  'user_preferences', 'sync_records', 'sync_state', 'blob_uploads',
] as const;

/** Backups kept per library; an older one is removed when a newer one is written. */
export const KEPT_BACKUPS_PER_LIBRARY = 5;

/** Creates the backup and accepted-account tables when missing, one statement at a time. */
export async function ensureImportTables(transaction: TransactionHandle): Promise<void> {
  await transaction.runAsync(
    'CREATE TABLE IF NOT EXISTS library_backups (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, payload TEXT NOT NULL, library_key TEXT)',
  );
  await transaction.runAsync(
    'CREATE TABLE IF NOT EXISTS accepted_drives (provider TEXT NOT NULL, account_id TEXT NOT NULL, PRIMARY KEY(provider, account_id))',
  );
}

type BackupValue = string | number | null | { bytes: number[] };

const encodeValue = (value: SqlValue): BackupValue => {
  if (value instanceof Uint8Array) return { bytes: Array.from(value) };
  return typeof value === 'bigint' ? Number(value) : value;
};

function decodeValue(value: unknown): SqlValue {
  if (typeof value === 'object' && value !== null && Array.isArray((value as { bytes?: unknown }).bytes)) {
    return Uint8Array.from((value as { bytes: number[] }).bytes);
  }
  if (value === null || typeof value === 'string' || typeof value === 'number') return value;
  throw new Error('Invalid library backup');
}

/** The rows of the ten tables, byte values as {"bytes": [...]}, as one JSON text. */
export async function libraryPayload(transaction: TransactionHandle): Promise<string> {
  const payload: Record<string, Record<string, BackupValue>[]> = {};
  for (const table of BACKUP_TABLES) {
    const rows = await transaction.getAllAsync(`SELECT * FROM ${table}`);
    payload[table] = rows.map((row) => Object.fromEntries(Object.entries(row).map(([column, value]) => [column, encodeValue(value)])));
  }
  return JSON.stringify(payload);
}

/** Writes a backup of the current library for `libraryKey` and drops that library's oldest beyond the kept few. */
export async function writeLibraryBackup(transaction: TransactionHandle, libraryKey: string): Promise<string> {
  const id = createUuid();
  await transaction.runAsync('INSERT INTO library_backups (id, created_at, payload, library_key) VALUES (?, ?, ?, ?)', [
    id, new Date().toISOString(), await libraryPayload(transaction), libraryKey,
  ]);
  await transaction.runAsync(
    `DELETE FROM library_backups WHERE library_key = ? AND id NOT IN (
       SELECT id FROM library_backups WHERE library_key = ? ORDER BY created_at DESC, rowid DESC LIMIT ?)`,
    [libraryKey, libraryKey, KEPT_BACKUPS_PER_LIBRARY],
  );
  return id;
}

/** Empties the ten tables, in reverse order. */
export async function deleteLibraryRows(transaction: TransactionHandle): Promise<void> {
  for (const table of [...BACKUP_TABLES].reverse()) await transaction.runAsync(`DELETE FROM ${table}`);
}

async function columnsOf(transaction: TransactionHandle, table: string): Promise<Set<string>> {
  const rows = await transaction.getAllAsync<{ name: string } & SqlRow>(`SELECT name FROM pragma_table_info('${table}')`);
  return new Set(rows.map((row) => row.name));
}

/**
 * Puts a backup back in place of the current library, which is itself backed up first. Afterwards no
 * cloud account is accepted, so sync waits until the writer connects and imports again.
 */
export async function restoreLibraryBackup(database: DatabaseHandle, backupId: string, libraryKey: string): Promise<void> {
  await database.withExclusiveTransactionAsync(async (transaction) => {
    await ensureImportTables(transaction);
    const backup = await transaction.getFirstAsync<{ payload: string }>('SELECT payload FROM library_backups WHERE id = ?', [backupId]);
    if (backup === undefined) throw new Error('Library backup not found');
    const payload = JSON.parse(backup.payload) as Record<string, unknown>;
    await writeLibraryBackup(transaction, libraryKey);
    await deleteLibraryRows(transaction);
    for (const table of BACKUP_TABLES) {
      const rows = payload[table] ?? [];
      if (!Array.isArray(rows)) throw new Error('Invalid library backup');
      const columns = await columnsOf(transaction, table);
      for (const row of rows as unknown[]) {
        if (typeof row !== 'object' || row === null) throw new Error('Invalid library backup');
        const names = Object.keys(row);
        // Column names come from the file, so only the table's own columns may reach the statement.
        if (names.length === 0 || names.some((name) => !columns.has(name))) throw new Error('Invalid library backup');
        const values = names.map((name) => decodeValue((row as Record<string, unknown>)[name]));
        await transaction.runAsync(
          `INSERT INTO ${table} (${names.map((name) => `"${name}"`).join(', ')}) VALUES (${names.map(() => '?').join(', ')})`,
          values,
        );
      }
    }
    await transaction.runAsync('DELETE FROM accepted_drives');
  });
}
