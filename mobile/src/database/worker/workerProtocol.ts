import type { WireValue } from './textParameters';

/** A request to the SQLite worker; `id` pairs it with its answer. */
export type WorkerRequest =
  | { id: number; kind: 'open' }
  | { id: number; kind: 'exec'; sql: string }
  | { id: number; kind: 'run' | 'first' | 'all'; sql: string; parameters: WireValue[] }
  | { id: number; kind: 'close' };

/** SQLite's own failure, as it travels back: its error text and result code. */
export interface WorkerFailure {
  message: string;
  /** SQLite's result code, or null when the failure did not come from SQLite. */
  code: number | null;
}

/** The worker's answer to request `id`. */
export type WorkerAnswer = { id: number; ok: true; result: unknown } | { id: number; ok: false; failure: WorkerFailure };

/** The file name of the database inside the IndexedDB back-end. */
export const DATABASE_FILE = 'tavrin.db';

/** The IndexedDB database that holds the file's pages. */
export const DATABASE_STORE = 'tavrin-sqlite';
