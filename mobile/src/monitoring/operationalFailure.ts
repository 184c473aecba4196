/** A failure worth reporting: where it happened and what kind it was. */
export interface OperationalFailure {
  area: string;
  operation: string;
  code: string;
  httpStatus?: number;
}

const EXPECTED = new Set([
  'user-cancelled', 'E_USER_CANCELED', 'E_USER_CANCELLED', 'network-unavailable', 'rate-limited', 'unauthorized',
  'authentication-required', 'access-denied', 'permission-revoked', 'account-mismatch', 'object-too-large',
  'permission-denied', 'quota-exceeded', 'conflict', 'AbortError',
]);

const KNOWN_CODES = new Set([
  'INTERNAL_ERROR', 'SERVICE_UNAVAILABLE', 'REQUEST_TIMEOUT', 'SQLITE_FULL', 'SQLITE_BUSY', 'SQLITE_CORRUPT',
  'SQLITE_CONSTRAINT', 'SQLITE_IOERR', 'corrupt-remote-data', 'provider-unavailable', 'unsupported-version',
]);

/** Storage codes recognised in an SQLite message; the first match wins. */
const STORAGE_PATTERNS: [RegExp, string][] = [
  [/SQLITE_FULL|\bdisk\b.*full|no space left/i, 'SQLITE_FULL'],
  [/SQLITE_CORRUPT|\bdatabase\b.*malformed/i, 'SQLITE_CORRUPT'],
  [/SQLITE_BUSY|database is locked/i, 'SQLITE_BUSY'],
  [/SQLITE_CONSTRAINT/i, 'SQLITE_CONSTRAINT'],
];

interface FailureFields {
  name?: unknown;
  code?: unknown;
  message?: unknown;
  status?: unknown;
  cause?: unknown;
}

function fieldsOf(value: unknown): FailureFields {
  return typeof value === 'object' && value !== null ? (value as FailureFields) : {};
}

/**
 * Classifies a failed operation: nothing for an expected failure (cancellations, offline and
 * rate limits, client errors other than 408), else the area, operation, code and HTTP status.
 */
export function operationalFailure(area: string, operation: string, failure: unknown): OperationalFailure | undefined {
  const fields = fieldsOf(failure);
  const code = typeof fields.code === 'string' ? fields.code : undefined;
  const message = typeof fields.message === 'string' ? fields.message : '';
  const status = typeof fields.status === 'number' ? fields.status : undefined;
  if ((code !== undefined && EXPECTED.has(code)) || EXPECTED.has(message) || fields.name === 'AbortError') return undefined;
  if (status !== undefined && status >= 400 && status <= 499 && status !== 408) return undefined;
  if (area !== 'storage' && failure instanceof TypeError && /network|fetch|internet/i.test(message)) return undefined;

  let resolved = code !== undefined && KNOWN_CODES.has(code) ? code : 'unexpected_failure';
  if (area === 'storage') {
    const cause = fieldsOf(fields.cause);
    const text = fields.cause !== undefined && typeof cause.message === 'string' ? cause.message : message;
    resolved = STORAGE_PATTERNS.find(([pattern]) => pattern.test(text))?.[1] ?? resolved;
  }
  const result: OperationalFailure = { area, operation, code: resolved };
  if (status !== undefined && status !== 0) result.httpStatus = status;
  return result;
}
