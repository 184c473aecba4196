/** A failure reported by SQLite itself: its own error text and its result code. */
export class SqliteError extends Error {
  override readonly name = 'SqliteError';
  /** SQLite's (extended) result code, e.g. 19 for a constraint failure. */
  readonly code: number;

  constructor(message: string, code: number) {
    super(message);
    this.code = code;
  }
}

/** SQLite's primary result code for a failed read or write of the storage under the file. */
export const SQLITE_IOERR = 10;
/** SQLite's primary result code for a full disk. */
export const SQLITE_FULL = 13;
/** SQLite's own text for `SQLITE_FULL`. */
export const DISK_FULL_MESSAGE = 'database or disk is full';

/** SQLite's primary result code of a failure, or undefined when SQLite did not report it. */
export function primaryResultCode(failure: unknown): number | undefined {
  return failure instanceof SqliteError ? failure.code & 0xff : undefined;
}

// The texts by which a full disk is told where only the message travelled (from another window, or
// wrapped by a store): SQLite's own, the platform's "no space left", or the code's name.
const DISK_FULL_TEXT = /SQLITE_FULL|\bdisk\b.*\bfull\b|no space left/i;

/** True when the failure, or any failure it was caused by, is a full disk under the database. */
export function isDiskFullError(failure: unknown): boolean {
  const seen = new Set<unknown>();
  for (let current = failure; current instanceof Error && !seen.has(current); current = current.cause) {
    seen.add(current);
    if (primaryResultCode(current) === SQLITE_FULL || DISK_FULL_TEXT.test(current.message)) return true;
  }
  return false;
}
