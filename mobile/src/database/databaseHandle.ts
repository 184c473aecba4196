/** A value bound to a positional "?" parameter or read from a column. */
export type SqlValue = string | number | bigint | null | Uint8Array;

/**
 * A text already encoded as UTF-8 (made off the page's thread, or kept from an earlier write). It is bound
 * as that text; its bytes are handed over with the statement, so a caller gives each statement its own.
 */
export interface EncodedText {
  readonly utf8: Uint8Array;
}

/** A value bound to a positional "?" parameter: a column value, or a text given as its UTF-8. */
export type SqlParameter = SqlValue | EncodedText;

/** True for a text given as its UTF-8 (also once copied between windows, where it loses any prototype). */
export function isEncodedText(value: unknown): value is EncodedText {
  return typeof value === 'object' && value !== null && !(value instanceof Uint8Array) && (value as EncodedText).utf8 instanceof Uint8Array;
}

/** A row read from the database, keyed by column name. */
export type SqlRow = Record<string, SqlValue>;

/** What a data-changing statement reports. */
export interface RunResult {
  /** Rows inserted, updated or deleted by the statement. */
  changes: number;
  /** Row id of the last inserted row of this connection. */
  lastInsertRowId: number;
}

/** The statements a task may issue inside a transaction; they never wait for a lock. */
export interface TransactionHandle {
  /** Runs one statement and reports what it changed. */
  runAsync(sql: string, parameters?: readonly SqlParameter[]): Promise<RunResult>;
  /** The first row of a query, or undefined when it yields none. */
  getFirstAsync<Row extends SqlRow = SqlRow>(sql: string, parameters?: readonly SqlParameter[]): Promise<Row | undefined>;
  /** Every row of a query, in order. */
  getAllAsync<Row extends SqlRow = SqlRow>(sql: string, parameters?: readonly SqlParameter[]): Promise<Row[]>;
}

/** An opened connection: the four statement calls without any transaction support of its own. */
export interface DatabaseConnection extends TransactionHandle {
  /** Runs a script of one or more statements. */
  execAsync(sql: string): Promise<void>;
}

/**
 * The only way the store modules reach SQL. Atomic work goes through `withExclusiveTransactionAsync`,
 * whose task must use the handle it is given and never the outer one.
 */
export interface DatabaseHandle extends DatabaseConnection {
  /** Runs `task` in one transaction: committed when it succeeds, rolled back when it or the commit fails. */
  withExclusiveTransactionAsync<T>(task: (transaction: TransactionHandle) => Promise<T>): Promise<T>;
}

/** Opens a connection to "tavrin.db" (pragmas, version check and upgrades included). */
export type OpenDatabase = () => Promise<DatabaseConnection>;
