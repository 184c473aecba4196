import Database from 'better-sqlite3';
import { type DatabaseConnection, type RunResult, type SqlParameter, type SqlRow, isEncodedText } from './databaseHandle';
import { decodeText } from './worker/textParameters';

/** A connection over SQLite in Node (Vitest), with the same calls as the worker's connection. */
export interface NodeConnection extends DatabaseConnection {
  /** Closes the file; later calls fail. */
  close(): void;
}

function bindable(parameters: readonly SqlParameter[]): unknown[] {
  return parameters.map((value) => {
    if (isEncodedText(value)) return decodeText(value);
    return value instanceof Uint8Array && !Buffer.isBuffer(value) ? Buffer.from(value) : value;
  });
}

function plainRow(row: Record<string, unknown>): SqlRow {
  for (const [column, value] of Object.entries(row)) {
    if (Buffer.isBuffer(value)) row[column] = new Uint8Array(value);
  }
  return row as SqlRow;
}

/** Opens (or creates) the SQLite file at `path` (":memory:" for a private one) without preparing it. */
export function openNodeConnection(path: string): NodeConnection {
  const database = new Database(path);
  const rows = (sql: string, parameters: readonly SqlParameter[]): SqlRow[] => {
    const statement = database.prepare(sql);
    if (!statement.reader) {
      statement.run(...bindable(parameters));
      return [];
    }
    return (statement.all(...bindable(parameters)) as Record<string, unknown>[]).map(plainRow);
  };
  return {
    async execAsync(sql) {
      database.exec(sql);
    },
    async runAsync(sql, parameters = []): Promise<RunResult> {
      const result = database.prepare(sql).run(...bindable(parameters));
      return { changes: result.changes, lastInsertRowId: Number(result.lastInsertRowid) };
    },
    async getFirstAsync<Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) {
      return rows(sql, parameters)[0] as Row | undefined;
    },
    async getAllAsync<Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) {
      return rows(sql, parameters) as Row[];
    },
    close: () => database.close(),
  };
}
