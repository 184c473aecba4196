import type { DatabaseConnection, RunResult, SqlRow, SqlParameter } from '../databaseHandle';
import { SqliteError } from '../sqliteError';
import { encodeParameters } from './textParameters';
import type { WorkerAnswer, WorkerRequest } from './workerProtocol';

/** How long closing waits for the worker to close the file before ending it. */
export const CLOSE_WAIT_MS = 2000;

type RequestBody = WorkerRequest extends infer R ? (R extends WorkerRequest ? Omit<R, 'id'> : never) : never;

/** A connection to "tavrin.db" held by this window's SQLite worker. */
export interface WorkerConnection extends DatabaseConnection {
  /** Closes the database and ends the worker. */
  close(): Promise<void>;
}

/**
 * Starts the SQLite worker and opens "tavrin.db" in it. Failures of SQLite arrive as `SqliteError` with
 * SQLite's own text and result code.
 */
export async function openWorkerConnection(): Promise<WorkerConnection> {
  const worker = new Worker(new URL('./sqliteWorker.ts', import.meta.url), { type: 'module', name: 'tavrin-sqlite' });
  let nextId = 1;
  const pending = new Map<number, { resolve: (value: unknown) => void; reject: (failure: Error) => void }>();

  worker.addEventListener('message', (event: MessageEvent<WorkerAnswer>) => {
    const answer = event.data;
    const entry = pending.get(answer.id);
    if (!entry) return;
    pending.delete(answer.id);
    if (answer.ok) entry.resolve(answer.result);
    else entry.reject(answer.failure.code === null ? new Error(answer.failure.message) : new SqliteError(answer.failure.message, answer.failure.code));
  });
  worker.addEventListener('error', (event) => {
    const failure = new Error(event.message || 'The SQLite worker failed');
    for (const entry of pending.values()) entry.reject(failure);
    pending.clear();
  });

  const send = (body: RequestBody, transfer: Transferable[] = []) => new Promise<unknown>((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ ...body, id }, transfer);
  });

  const statement = (kind: 'run' | 'first' | 'all', sql: string, parameters: readonly SqlParameter[]) => {
    const encoded = encodeParameters(parameters);
    return send({ kind, sql, parameters: encoded.parameters }, encoded.transfer);
  };

  try {
    await send({ kind: 'open' });
  } catch (failure) {
    worker.terminate();
    throw failure;
  }
  return {
    execAsync: async (sql) => { await send({ kind: 'exec', sql }); },
    runAsync: (sql, parameters = []) => statement('run', sql, parameters) as Promise<RunResult>,
    getFirstAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      statement('first', sql, parameters) as Promise<Row | undefined>,
    getAllAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      statement('all', sql, parameters) as Promise<Row[]>,
    close: async () => {
      // A worker whose storage failed may never answer; it is ended all the same (which also lets go
      // of its file lock), and whatever still waits on it fails.
      let timer: ReturnType<typeof setTimeout> | undefined;
      try {
        await Promise.race([send({ kind: 'close' }), new Promise((resolve) => { timer = setTimeout(resolve, CLOSE_WAIT_MS); })]);
      } finally {
        clearTimeout(timer);
        worker.terminate();
        const failure = new Error('The database connection was closed');
        for (const entry of pending.values()) entry.reject(failure);
        pending.clear();
      }
    },
  };
}
