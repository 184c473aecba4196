import * as SQLite from '@journeyapps/wa-sqlite';
import SQLiteAsyncFactory from '@journeyapps/wa-sqlite/dist/wa-sqlite-async.mjs';
import type { RunResult, SqlRow, SqlValue } from '../databaseHandle';
import { DISK_FULL_MESSAGE } from '../sqliteError';
import { ReadAheadVFS } from './readAheadVFS';
import { meansStorageFull, takeStorageReason, watchStorageFailures } from './storageFailures';
import { decodeParameters } from './textParameters';
import {
  DATABASE_FILE, DATABASE_STORE, type WorkerAnswer, type WorkerFailure, type WorkerRequest,
} from './workerProtocol';

// The dedicated worker that owns this window's SQLite connection. Requests are served strictly one at a
// time in arrival order: the asynchronous build of SQLite must never be entered twice at once.

interface Connection {
  sqlite3: SQLiteAPI;
  db: number;
}

let connection: Connection | null = null;
let vfs: (SQLiteVFS & { lastError?: unknown }) | null = null;

async function openDatabase(): Promise<void> {
  if (connection) return;
  watchStorageFailures();
  const module = await SQLiteAsyncFactory();
  const sqlite3 = SQLite.Factory(module);
  const created = await ReadAheadVFS.build('tavrin-idb', module, { idbName: DATABASE_STORE });
  sqlite3.vfs_register(created as unknown as SQLiteVFS, true);
  vfs = created as unknown as SQLiteVFS & { lastError?: unknown };
  const db = await sqlite3.open_v2(DATABASE_FILE);
  connection = { sqlite3, db };
}

function opened(): Connection {
  if (!connection) throw new Error('The database is not open');
  return connection;
}

// Runs `visit` on each statement of `sql` until it answers false. Statements are finalised here and
// awaited: finalising a statement that has not run to its end may release SQLite's locks, which goes
// through the asynchronous back-end, and nothing else may enter SQLite until that has finished.
async function eachStatement(sql: string, visit: (statement: number) => Promise<boolean>): Promise<void> {
  const { sqlite3, db } = opened();
  for await (const statement of sqlite3.statements(db, sql, { unscoped: true })) {
    let more: boolean;
    try {
      more = await visit(statement);
    } finally {
      await sqlite3.finalize(statement);
    }
    if (!more) break;
  }
}

// The rows of the first statement of `sql` (one statement per call, as with a prepared statement).
async function rows(sql: string, parameters: SqlValue[], first: boolean): Promise<SqlRow[]> {
  const { sqlite3 } = opened();
  const result: SqlRow[] = [];
  await eachStatement(sql, async (statement) => {
    if (parameters.length) sqlite3.bind_collection(statement, parameters as SQLiteCompatibleType[]);
    const columns = sqlite3.column_names(statement);
    while ((await sqlite3.step(statement)) === SQLite.SQLITE_ROW) {
      const values = sqlite3.row(statement);
      result.push(Object.fromEntries(columns.map((name, index) => [name, values[index] as SqlValue])));
      if (first) break;
    }
    return false;
  });
  return result;
}

async function exec(sql: string): Promise<void> {
  const { sqlite3 } = opened();
  await eachStatement(sql, async (statement) => {
    while ((await sqlite3.step(statement)) === SQLite.SQLITE_ROW) { /* results of a script are dropped */ }
    return true;
  });
}

async function serve(request: WorkerRequest): Promise<unknown> {
  switch (request.kind) {
    case 'open': return openDatabase();
    case 'exec': return exec(request.sql);
    case 'run': {
      await rows(request.sql, decodeParameters(request.parameters), false);
      const { sqlite3, db } = opened();
      const changes: RunResult = { changes: sqlite3.changes(db), lastInsertRowId: Number(sqlite3.last_insert_id(db)) };
      return changes;
    }
    case 'first': return (await rows(request.sql, decodeParameters(request.parameters), true))[0];
    case 'all': return rows(request.sql, decodeParameters(request.parameters), false);
    case 'close': {
      if (connection) await connection.sqlite3.close(connection.db);
      connection = null;
      return undefined;
    }
  }
}

// SQLite's own text and code, except that an I/O error whose cause was a full disk or an exhausted
// quota is reported as what it is: SQLITE_FULL, so the writer can be told that space ran out.
function failureOf(error: unknown): WorkerFailure {
  if (error instanceof SQLite.SQLiteError) {
    const primary = Number(error.code) & 0xff;
    const reason = takeStorageReason();
    const full = primary === SQLite.SQLITE_FULL || (primary === SQLite.SQLITE_IOERR && (meansStorageFull(reason) || meansStorageFull(vfs?.lastError)));
    return full ? { message: DISK_FULL_MESSAGE, code: SQLite.SQLITE_FULL } : { message: error.message, code: Number(error.code) };
  }
  return { message: error instanceof Error ? error.message : String(error), code: null };
}

let queue: Promise<void> = Promise.resolve();
self.addEventListener('message', (event: MessageEvent<WorkerRequest>) => {
  const request = event.data;
  queue = queue.then(async () => {
    let answer: WorkerAnswer;
    try {
      answer = { id: request.id, ok: true, result: await serve(request) };
    } catch (error) {
      answer = { id: request.id, ok: false, failure: failureOf(error) };
    }
    (self as unknown as DedicatedWorkerGlobalScope).postMessage(answer);
  });
});
