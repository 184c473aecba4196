/** Time limit of each set-up step and of the watchdog, in milliseconds. */
export const SETUP_STEP_TIMEOUT_MS = 8000;

/** The operations behind the four set-up steps. */
export interface SetupOperations {
  translations(): Promise<unknown>;
  settings(): Promise<unknown>;
  database(): Promise<unknown>;
  session(): Promise<unknown>;
}

/** Work known to take long, during which a step's time limit does not run (an upgrade of the library). */
export interface StepHold {
  /** True while the work runs. */
  active(): boolean;
  /** Calls `listener` whenever the work starts or ends; returns the function that stops it. */
  subscribe(listener: () => void): () => void;
}

/**
 * Rejects with "<name> initialization timed out" when `operation` has not settled within `limitMs`.
 * While `hold` is active the limit does not run; when the hold ends, a fresh limit starts.
 */
export function withTimeLimit<T>(operation: () => Promise<T>, name: string, limitMs = SETUP_STEP_TIMEOUT_MS, hold?: StepHold): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      clearTimeout(timer);
      timer = hold?.active() ? undefined : setTimeout(() => reject(new Error(`${name} initialization timed out`)), limitMs);
    };
    const release = hold?.subscribe(arm);
    const settle = () => { clearTimeout(timer); release?.(); };
    arm();
    operation().then(
      (value) => { settle(); resolve(value); },
      (failure: unknown) => { settle(); reject(failure); },
    );
  });
}

/** The error to report for a rejection: the error itself, or a generic one for anything else. */
export function asSetupError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error('App initialization failed');
}

/**
 * Runs the set-up steps: translations, stored settings and the local database together, the device session
 * once the database is open, each with its own limit. The database step's limit does not run while
 * `databaseHold` is active: an upgrade of a large library may take longer and must not be cut off.
 * Rejects with the first failure.
 */
export async function runSetupSteps(operations: SetupOperations, limitMs = SETUP_STEP_TIMEOUT_MS, databaseHold?: StepHold): Promise<void> {
  try {
    await Promise.all([
      withTimeLimit(operations.translations, 'i18n', limitMs),
      withTimeLimit(operations.settings, 'preferences', limitMs),
      withTimeLimit(operations.database, 'local database', limitMs, databaseHold)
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
