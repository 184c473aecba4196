/** Time limit of each set-up step and of the watchdog, in milliseconds. */
export const SETUP_STEP_TIMEOUT_MS = 8000;

/** The operations behind the four set-up steps. */
export interface SetupOperations {
  translations(): Promise<unknown>;
  settings(): Promise<unknown>;
  database(): Promise<unknown>;
  session(): Promise<unknown>;
}

/** Rejects with "<name> initialization timed out" when `operation` has not settled within `limitMs`. */
export function withTimeLimit<T>(operation: () => Promise<T>, name: string, limitMs = SETUP_STEP_TIMEOUT_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name} initialization timed out`)), limitMs);
    operation().then(
      (value) => { clearTimeout(timer); resolve(value); },
      (failure: unknown) => { clearTimeout(timer); reject(failure); },
    );
  });
}

/** The error to report for a rejection: the error itself, or a generic one for anything else. */
export function asSetupError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error('App initialization failed');
}

/**
 * Runs the set-up steps: translations, stored settings and the local database together, the device session
 * once the database is open, each with its own limit. Rejects with the first failure.
 */
export async function runSetupSteps(operations: SetupOperations, limitMs = SETUP_STEP_TIMEOUT_MS): Promise<void> {
  try {
    await Promise.all([
      withTimeLimit(operations.translations, 'i18n', limitMs),
      withTimeLimit(operations.settings, 'preferences', limitMs),
      withTimeLimit(operations.database, 'local database', limitMs)
        .then(() => withTimeLimit(operations.session, 'device session', limitMs)),
    ]);
  } catch (failure) {
    throw asSetupError(failure);
  }
}

/** The watchdog's message, naming what was still pending. */
export function watchdogMessage(themeReady: boolean, fontsLoaded: boolean, restoring: boolean): string {
  return `Local resources initialization timed out (theme=${themeReady}, fonts=${fontsLoaded}, queries=${restoring ? 'restoring' : 'ready'})`;
}
