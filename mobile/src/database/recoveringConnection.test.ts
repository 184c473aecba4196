import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseConnection } from './databaseHandle';
import { openNodeConnection } from './nodeConnection';
import { prepareDatabase } from './openDatabase';
import { type ClosableConnection, openRecoveringConnection } from './recoveringConnection';
import { createSingleWindowDatabase } from './singleWindowDatabase';
import { DISK_FULL_MESSAGE, SqliteError, isDiskFullError } from './sqliteError';

// The file is real SQLite; what stands in is the IndexedDB back-end under it, which (as measured in the
// shell) fails a write on a full disk and then fails every later call of that connection with an I/O
// error until it is closed, even after space returned.
let directory: string;
const disk = { full: false };
let opens = 0;

function openOnDisk(): Promise<ClosableConnection> {
  opens += 1;
  const file = openNodeConnection(join(directory, 'tavrin.db'));
  let poisoned = false;
  const guard = <T>(writes: boolean, work: () => Promise<T>): Promise<T> => {
    if (poisoned) return Promise.reject(new SqliteError('disk I/O error', 3850));
    if (writes && disk.full) {
      poisoned = true;
      return Promise.reject(new SqliteError(DISK_FULL_MESSAGE, 13));
    }
    return work();
  };
  const connection: ClosableConnection = {
    execAsync: (sql) => guard(false, () => file.execAsync(sql)),
    runAsync: (sql, parameters) => guard(true, () => file.runAsync(sql, parameters)),
    getFirstAsync: (sql, parameters) => guard(false, () => file.getFirstAsync(sql, parameters)),
    getAllAsync: (sql, parameters) => guard(false, () => file.getAllAsync(sql, parameters)),
    close: async () => file.close(),
  };
  return prepareDatabase(connection).then(() => connection);
}

const titles = async (connection: DatabaseConnection) =>
  (await connection.getAllAsync<{ id: string }>('SELECT id FROM books ORDER BY id')).map((row) => row.id);
const insertBook = (connection: Pick<DatabaseConnection, 'runAsync'>, id: string) =>
  connection.runAsync("INSERT INTO books (id, title, created_at, updated_at) VALUES (?, 'T', 't', 't')", [id]);

let opened: ClosableConnection[];
async function recovering(): Promise<ClosableConnection> {
  const connection = await openRecoveringConnection(openOnDisk);
  opened.push(connection);
  return connection;
}

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), 'tavrin-full-'));
  disk.full = false;
  opens = 0;
  opened = [];
});
afterEach(async () => {
  for (const connection of opened) await connection.close().catch(() => undefined);
  rmSync(directory, { recursive: true, force: true });
});

describe('a connection on a disk that fills up', () => {
  it('reports the full disk, reads again at once, and writes again once space returns, without a restart', async () => {
    const connection = await recovering();
    await insertBook(connection, 'before');
    disk.full = true;
    await expect(insertBook(connection, 'lost')).rejects.toSatisfy(isDiskFullError);
    // The broken connection is replaced: reading works while the disk is still full.
    expect(await titles(connection)).toEqual(['before']);
    await expect(insertBook(connection, 'still-full')).rejects.toSatisfy(isDiskFullError);
    disk.full = false;
    await insertBook(connection, 'after');
    expect(await titles(connection)).toEqual(['after', 'before']);
    expect(opens).toBe(3);
  });

  it('keeps the rest of a broken transaction off the new connection and lets its rollback pass', async () => {
    const connection = await recovering();
    await connection.execAsync('BEGIN');
    await insertBook(connection, 'first');
    disk.full = true;
    await expect(insertBook(connection, 'second')).rejects.toSatisfy(isDiskFullError);
    disk.full = false;
    // A task that goes on after the failure must not write half a transaction on its own.
    await expect(insertBook(connection, 'third')).rejects.toSatisfy(isDiskFullError);
    await expect(connection.execAsync('COMMIT')).rejects.toSatisfy(isDiskFullError);
    await connection.execAsync('ROLLBACK');
    expect(await titles(connection)).toEqual([]);
    await connection.execAsync('BEGIN');
    await insertBook(connection, 'next');
    await connection.execAsync('COMMIT');
    expect(await titles(connection)).toEqual(['next']);
  });

  it('under the window\'s handle, fails the save with the full disk and saves the next one after space returns', async () => {
    const database = createSingleWindowDatabase(await recovering());
    disk.full = true;
    const failed = database.withExclusiveTransactionAsync((transaction) => insertBook(transaction, 'lost'));
    await expect(failed).rejects.toMatchObject({ name: 'LocalTransactionError', kind: 'error', message: DISK_FULL_MESSAGE });
    await expect(failed).rejects.toSatisfy(isDiskFullError);
    disk.full = false;
    await database.withExclusiveTransactionAsync((transaction) => insertBook(transaction, 'saved'));
    expect(await titles(database)).toEqual(['saved']);
  });

  it('opens once while nothing fails, and passes on other failures without reopening', async () => {
    const connection = await recovering();
    await insertBook(connection, 'a');
    await expect(insertBook(connection, 'a')).rejects.toThrow('UNIQUE constraint failed');
    expect(await titles(connection)).toEqual(['a']);
    expect(opens).toBe(1);
  });
});
