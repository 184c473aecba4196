/** The codes a `SyncError` carries; each tells the controller whether to retry, ask the user or stop. */
export const SYNC_ERROR_CODES = [
  'network-unavailable',
  'rate-limited',
  'provider-unavailable',
  'conflict',
  'authentication-required',
  'permission-revoked',
  'quota-exceeded',
  'unsupported-version',
  'corrupt-remote-data',
  'account-mismatch',
  'object-too-large',
] as const;

/** One of the sync error codes. */
export type SyncErrorCode = (typeof SYNC_ERROR_CODES)[number];

/** A failure of synchronisation that the engine, the controller or the user must act on, named by its code. */
export class SyncError extends Error {
  override readonly name = 'SyncError';
  /** What went wrong, in the form the controller decides on. */
  readonly code: SyncErrorCode;
  /** How long the provider asked the caller to wait, in milliseconds, when it said so. */
  declare readonly retryAfterMs?: number;

  constructor(code: SyncErrorCode, message: string, retryAfterMs?: number, cause?: unknown) {
    super(message, cause === undefined ? undefined : { cause });
    this.code = code;
    if (retryAfterMs !== undefined) this.retryAfterMs = retryAfterMs;
  }
}

/**
 * Fails unless the entity's `schemaVersion` is a whole number from 1 to `highestSupported`: a malformed
 * version is "corrupt-remote-data", a newer one "unsupported-version".
 */
export function assertCompatibleSchema(entity: { readonly schemaVersion: unknown }, highestSupported: number): void {
  const version = entity.schemaVersion;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) {
    throw new SyncError('corrupt-remote-data', 'Invalid synchronization schema version');
  }
  if (version > highestSupported) {
    throw new SyncError('unsupported-version', 'Synchronization data requires a newer application version');
  }
}
