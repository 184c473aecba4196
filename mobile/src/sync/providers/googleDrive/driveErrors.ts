// How an error answer of the Drive API becomes a `SyncError`: the first matching rule of one table.
import { SyncError } from '../../errors';

/** The reason of the first entry of `error.errors` in a Drive error body, when there is one. */
export function driveErrorReason(body: unknown): string | undefined {
  if (typeof body !== 'object' || body === null) return undefined;
  const error = (body as { error?: unknown }).error;
  if (typeof error !== 'object' || error === null) return undefined;
  const errors = (error as { errors?: unknown }).errors;
  if (!Array.isArray(errors) || errors.length === 0) return undefined;
  const reason = (errors[0] as { reason?: unknown } | null)?.reason;
  return typeof reason === 'string' ? reason : undefined;
}

/** `Retry-After` in seconds as milliseconds; nothing when absent or not a number of seconds. */
export function retryAfterMs(header: string | null): number | undefined {
  if (header === null || header.trim() === '') return undefined;
  const seconds = Number(header);
  return Number.isFinite(seconds) && seconds >= 0 ? seconds * 1000 : undefined;
}

const RATE_REASONS = new Set(['rateLimitExceeded', 'userRateLimitExceeded']);
const QUOTA_REASONS = new Set(['storageQuotaExceeded', 'activeItemCreationLimitExceeded']);
const DISABLED_REASONS = new Set(['accessNotConfigured', 'serviceDisabled']);

/** The `SyncError` of an error answer with `status`, the body's `reason` and the `Retry-After` wait. */
export function mapDriveError(status: number, reason: string | undefined, wait: number | undefined): SyncError {
  if (status === 401) return new SyncError('authentication-required', 'Google authentication is required');
  if (status === 412) return new SyncError('conflict', 'Google Drive data changed concurrently');
  if (status === 413) return new SyncError('object-too-large', 'The sync entity is too large for Google Drive');
  if (status === 429 || (reason !== undefined && RATE_REASONS.has(reason))) {
    return new SyncError('rate-limited', 'Google Drive rate limit exceeded', wait);
  }
  if (reason !== undefined && QUOTA_REASONS.has(reason)) return new SyncError('quota-exceeded', 'Google Drive storage quota is full');
  if (reason !== undefined && DISABLED_REASONS.has(reason)) {
    return new SyncError('provider-unavailable', 'Google Drive API is not enabled for this Google Cloud project');
  }
  if (reason === 'propertyLengthLimitExceeded') {
    return new SyncError('object-too-large', 'Google Drive metadata exceeds its property length limit');
  }
  if (status === 403) return new SyncError('permission-revoked', 'Google Drive permission is unavailable');
  if (status >= 500) return new SyncError('provider-unavailable', 'Google Drive is temporarily unavailable', wait);
  return new SyncError(
    'provider-unavailable',
    `Google Drive request failed with status ${status}${reason === undefined ? '' : ` (${reason})`}`,
  );
}

/** The `SyncError` of an answer that is not ok, reading its body for the reason. */
export async function driveAnswerError(response: Response): Promise<SyncError> {
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    body = undefined;
  }
  return mapDriveError(response.status, driveErrorReason(body), retryAfterMs(response.headers.get('retry-after')));
}
