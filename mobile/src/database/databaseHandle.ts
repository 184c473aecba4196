/** A value bound to a positional "?" parameter or read from a column. */
export type SqlValue = string | number | bigint | null | Uint8Array;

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
  runAsync(sql: string, parameters?: readonly SqlValue[]): Promise<RunResult>;
  /** The first row of a query, or undefined when it yields none. */
  getFirstAsync<Row extends SqlRow = SqlRow>(sql: string, parameters?: readonly SqlValue[]): Promise<Row | undefined>;
  /** Every row of a query, in order. */
  getAllAsync<Row extends SqlRow = SqlRow>(sql: string, parameters?: readonly SqlValue[]): Promise<Row[]>;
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
