import type { DatabaseConnection, RunResult, SqlRow, SqlParameter } from './databaseHandle';
import { SQLITE_FULL, SQLITE_IOERR, primaryResultCode } from './sqliteError';

/** A connection that can be closed, as the worker's is. */
export interface ClosableConnection extends DatabaseConnection {
  /** Closes the connection; later calls fail. */
  close(): Promise<void>;
}

/**
 * True for a failure of the storage under the file (an I/O error or a full disk). After one the
 * IndexedDB back-end keeps failing every later call of that connection, even once space returned.
 */
export function isStorageFailure(failure: unknown): boolean {
  const code = primaryResultCode(failure);
  return code === SQLITE_IOERR || code === SQLITE_FULL;
}

const BEGINS = /^\s*BEGIN\b/i;
const ENDS = /^\s*(COMMIT|END|ROLLBACK)\b/i;
const ROLLS_BACK = /^\s*ROLLBACK\b/i;

/**
 * Opens a connection with `open` and replaces it after the storage failed under it: the next call
 * closes the broken connection and opens a new one, so work resumes once space returns, without a
 * restart. A transaction open on the broken connection died with it: its later statements fail with
 * the same failure (never running outside it on the new connection) and its ROLLBACK succeeds.
 * Healthy calls reach the connection at once, in the order they were made.
 */
export async function openRecoveringConnection(open: () => Promise<ClosableConnection>): Promise<ClosableConnection> {
  let current: ClosableConnection | null = await open();
  // The failure that broke the current connection, while it is broken.
  let broken: unknown = null;
  let inTransaction = false;
  let reopening: Promise<ClosableConnection> | null = null;

  const reopen = () => {
    reopening ??= (async () => {
      const old = current;
      current = null;
      await old?.close().catch(() => undefined);
      const fresh = await open();
      current = fresh;
      broken = null;
      return fresh;
    })().finally(() => {
      reopening = null;
    });
    return reopening;
  };

  const call = <T>(sql: string, work: (connection: ClosableConnection) => Promise<T>): Promise<T> => {
    if (broken !== null && inTransaction) {
      if (!ROLLS_BACK.test(sql)) return Promise.reject(broken);
      inTransaction = false;
      return Promise.resolve(undefined as T);
    }
    const ran = current !== null && broken === null ? work(current) : reopen().then(work);
    return ran.then(
      (result) => {
        if (BEGINS.test(sql)) inTransaction = true;
        else if (ENDS.test(sql)) inTransaction = false;
        return result;
      },
      (failure: unknown) => {
        if (isStorageFailure(failure)) broken ??= failure;
        if (ROLLS_BACK.test(sql)) inTransaction = false;
        throw failure;
      },
    );
  };

  return {
    execAsync: (sql) => call(sql, (connection) => connection.execAsync(sql)),
    runAsync: (sql, parameters = []) => call<RunResult>(sql, (connection) => connection.runAsync(sql, parameters)),
    getFirstAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      call(sql, (connection) => connection.getFirstAsync<Row>(sql, parameters)),
    getAllAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      call(sql, (connection) => connection.getAllAsync<Row>(sql, parameters)),
    close: async () => {
      await reopening?.catch(() => undefined);
      await current?.close();
      current = null;
    },
  };
}
