/** How long a security read may take before the check counts as failed. */
export const SECURITY_CHECK_TIMEOUT_MS = 8000;

/** Message of the error a security read fails with when it does not answer in time. */
export const SECURITY_CHECK_TIMEOUT = 'SECURITY_CHECK_TIMEOUT';

/**
 * Waits for `promise`, but at most 8000 ms; then fails with "SECURITY_CHECK_TIMEOUT". The promise itself
 * runs on: only the wait is cut short.
 */
export function checkSecurityAccess<T>(promise: Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(SECURITY_CHECK_TIMEOUT)), SECURITY_CHECK_TIMEOUT_MS);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}
