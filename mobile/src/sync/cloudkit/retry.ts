// Reads that fail for a passing reason are tried again with growing waits; writes never are.
import { cloudKitErrorCode, cloudKitRetryAfterSeconds } from './errors';

/** How a retried read waits and reports. */
export interface CloudKitRetryEnvironment {
  readonly sleep: (milliseconds: number) => Promise<void>;
  readonly warn: (message: string, details: { code: string; attempt: number }) => void;
}

/** Retries allowed per code: the codes not listed here are never retried. */
const RETRY_LIMITS: Readonly<Record<string, number>> = {
  NETWORK_UNAVAILABLE: 2,
  RATE_LIMITED: 2,
  SERVER_REJECTED: 4,
};

/** A failure asking for a longer wait than this is handed back at once. */
const LONGEST_RETRY_AFTER_SECONDS = 10;

const defaultEnvironment: CloudKitRetryEnvironment = {
  sleep: (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds)),
  warn: (message, details) => console.warn(message, details),
};

/**
 * Runs a read, trying it again after a network failure or rate limit (3 attempts) or a rejection by the
 * server (5 attempts), waiting max(1000 × 2^n, 1000 × retry-after) ms before retry n. A failure asking
 * for more than 10 s, or with any other code, is rethrown unchanged.
 */
export async function retryCloudKitRead<T>(operation: () => Promise<T>, environment: CloudKitRetryEnvironment = defaultEnvironment): Promise<T> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await operation();
    } catch (error) {
      const code = cloudKitErrorCode(error);
      const retryAfter = cloudKitRetryAfterSeconds(error);
      environment.warn('CloudKit read failed', { code: code ?? 'UNRECOGNIZED', attempt: attempt + 1 });
      const limit = code === undefined ? undefined : RETRY_LIMITS[code];
      if (limit === undefined || attempt >= limit || (retryAfter !== undefined && retryAfter > LONGEST_RETRY_AFTER_SECONDS)) {
        throw error;
      }
      await environment.sleep(Math.max(1000 * 2 ** attempt, 1000 * (retryAfter ?? 0)));
    }
  }
}
