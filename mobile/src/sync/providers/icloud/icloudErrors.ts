// How CloudKit failures leave the iCloud provider: as `SyncError`s the controller can act on.
import { CloudKitError, cloudKitErrorCode, cloudKitRetryAfterSeconds } from '../../cloudkit';
import { SyncError, type SyncErrorCode } from '../../errors';

/** What the provider answers for a failure that is not an error object. */
const UNAVAILABLE = 'iCloud is unavailable';

// Codes with a fixed code and message; every other recognised code is "provider-unavailable" with the
// failure's own message.
const FIXED: Readonly<Partial<Record<string, readonly [SyncErrorCode, string]>>> = {
  NOT_AUTHENTICATED: ['authentication-required', 'Sign in to iCloud in Apple device settings'],
  ACCOUNT_CHANGED: ['authentication-required', 'Sign in to iCloud in Apple device settings'],
  NETWORK_UNAVAILABLE: ['network-unavailable', 'The network is unavailable'],
  QUOTA_EXCEEDED: ['quota-exceeded', 'iCloud storage is full'],
  PERMISSION_DENIED: ['permission-revoked', 'iCloud permission is unavailable'],
  CONFLICT: ['conflict', 'iCloud data changed concurrently'],
  ASSET_TOO_LARGE: ['object-too-large', 'The item exceeds an iCloud limit'],
  LIMIT_EXCEEDED: ['object-too-large', 'The item exceeds an iCloud limit'],
};

/**
 * A failure as a `SyncError`: one already is passes unchanged; a CloudKit code takes its sync code and
 * message from the provider's table (a rate limit keeps CloudKit's wait in milliseconds); anything else is
 * "provider-unavailable" with the failure's message. The failure is kept as the cause.
 */
export function mapICloudError(error: unknown): SyncError {
  if (error instanceof SyncError) return error;
  const code = cloudKitErrorCode(error);
  const fixed = code === undefined ? undefined : FIXED[code];
  if (fixed !== undefined) return new SyncError(fixed[0], fixed[1], undefined, error);
  if (code === 'RATE_LIMITED') {
    const seconds = cloudKitRetryAfterSeconds(error);
    return new SyncError('rate-limited', 'iCloud is temporarily rate limiting sync', seconds === undefined ? undefined : seconds * 1000, error);
  }
  if (!(error instanceof Error)) return new SyncError('provider-unavailable', UNAVAILABLE, undefined, error);
  const missingSupport = (code === 'NOT_SUPPORTED' || code === 'MODULE_UNAVAILABLE') && error.message === '';
  return new SyncError('provider-unavailable', missingSupport ? 'This build does not include iCloud support' : error.message, undefined, error);
}

/**
 * True for a failure that says the record does not exist: CloudKit's "RECORD_NOT_FOUND" (also at the end
 * of a longer code), or a message naming a missing record or an unknown item.
 */
export function isCloudKitNotFound(error: unknown): boolean {
  if (error instanceof CloudKitError && error.code === 'RECORD_NOT_FOUND') return true;
  if (typeof error === 'object' && error !== null) {
    const { code } = error as { code?: unknown };
    if (typeof code === 'string' && code.endsWith('RECORD_NOT_FOUND')) return true;
  }
  if (!(error instanceof Error)) return false;
  const message = error.message.toLowerCase();
  return message.includes('record not found') || message.includes('unknown item');
}
