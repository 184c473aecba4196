/**
 * The CloudKit error vocabulary the web side understands, in matching order: when a code could
 * match several words, the first one listed wins.
 */
export const CLOUDKIT_ERROR_CODES = [
  'NOT_AUTHENTICATED',
  'NETWORK_UNAVAILABLE',
  'QUOTA_EXCEEDED',
  'ZONE_NOT_FOUND',
  'RECORD_NOT_FOUND',
  'CONFLICT',
  'PERMISSION_DENIED',
  'SERVER_REJECTED',
  'ASSET_TOO_LARGE',
  'LIMIT_EXCEEDED',
  'RATE_LIMITED',
  'UNKNOWN',
  'VALIDATION_FAILED',
  'SYNC_ENGINE_NOT_RUNNING',
  'TOKEN_EXPIRED',
  'ACCOUNT_CHANGED',
  'SUBSCRIPTION_NOT_FOUND',
  'ALREADY_SHARED',
  'PARTICIPANT_NEEDS_VERIFICATION',
  'REFERENCE_VIOLATION',
  'SHARE_NOT_FOUND',
  'PARTICIPANT_NOT_FOUND',
  'SHARING_UI_UNAVAILABLE',
  'NOT_SUPPORTED',
  'MODULE_UNAVAILABLE',
] as const;

/** One code of the CloudKit vocabulary; each value equals its name. */
export type CloudKitErrorCode = (typeof CLOUDKIT_ERROR_CODES)[number];

/** The vocabulary by name, so callers can write `CloudKitErrorCode.CONFLICT`. */
export const CloudKitErrorCode = Object.freeze(
  Object.fromEntries(CLOUDKIT_ERROR_CODES.map((code) => [code, code])),
) as { readonly [Code in CloudKitErrorCode]: Code };

/**
 * A failed CloudKit request: `code` is the vocabulary code the bridge or the client chose (or
 * whatever string a reply carried), `retryAfterSeconds` the wait CloudKit asked for, if any.
 */
export class CloudKitError extends Error {
  override readonly name = 'CloudKitError';
  readonly code: string;
  // Declared only: the key exists on errors that carry a wait, and on no others.
  declare readonly retryAfterSeconds?: number;

  constructor(code: string, message: string, retryAfterSeconds?: number) {
    super(message);
    this.code = code;
    if (retryAfterSeconds !== undefined) this.retryAfterSeconds = retryAfterSeconds;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/**
 * The vocabulary code of a thrown value: the first code that equals its string `code`, or that the
 * code ends with after an underscore ("X_NETWORK_UNAVAILABLE" gives "NETWORK_UNAVAILABLE").
 * Nothing for values without a string `code` or with a code that matches no word.
 */
export function cloudKitErrorCode(error: unknown): CloudKitErrorCode | undefined {
  if (!isObject(error) || typeof error.code !== 'string') return undefined;
  const code = error.code;
  return CLOUDKIT_ERROR_CODES.find((word) => code === word || code.endsWith(`_${word}`));
}

/** The wait a thrown value asks for: its `retryAfterSeconds` when that is a finite number ≥ 0. */
export function cloudKitRetryAfterSeconds(error: unknown): number | undefined {
  if (!isObject(error)) return undefined;
  const seconds = error.retryAfterSeconds;
  return typeof seconds === 'number' && Number.isFinite(seconds) && seconds >= 0 ? seconds : undefined;
}
