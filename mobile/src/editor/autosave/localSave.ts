import { isDiskFullError } from '@/database';

/** The autosave timing of every editor: save 600 ms after the last change, at most 1000 ms after the first unsaved one. */
export const LOCAL_AUTOSAVE_TIMING: EditTiming = Object.freeze({ debounceMs: 600, maxWaitMs: 1000 });

/** Waits before the retries of a transient database failure: at most three, after 1, 3 and 10 seconds. */
export const LOCAL_SAVE_RETRY_DELAYS_MS: readonly number[] = Object.freeze([1000, 3000, 10000]);

/** How long after a save failed for want of space the newest value is tried again, with no change needed. */
export const SPACE_RETRY_MS = 2000;

/** When a failed local save is tried again on its own: a full disk every `SPACE_RETRY_MS` until space returns. */
export function localSaveResume(error: unknown): number | undefined {
  return isDiskFullError(error) ? SPACE_RETRY_MS : undefined;
}

/** When an edit session saves: `debounceMs` after the last change, and never later than `maxWaitMs` after the first unsaved one. */
export interface EditTiming {
  readonly debounceMs: number;
  readonly maxWaitMs: number;
}

// A full disk or a read-only file also says "IOERR" at times; such failures never pass by waiting.
const PERMANENT = ['FULL', 'QUOTA', 'CONSTRAINT', 'CORRUPT', 'NOTADB', 'PERMISSION', 'READONLY'];
const TRANSIENT = ['BUSY', 'LOCKED', 'IOERR', 'INTERRUPT', 'TEMPORARY', 'TIMEOUT'];

/** The text a save failure is judged by: an error's name, a space and its message, else the value as text, in upper case. */
function failureText(error: unknown): string {
  if (error instanceof Error) return `${error.name} ${error.message}`.toUpperCase();
  return String(error).toUpperCase();
}

/** True for a database failure that may pass by waiting (busy, locked, interrupted, timed out), never for a full or broken store. */
export function isRetryableLocalSaveError(error: unknown): boolean {
  const text = failureText(error);
  return !PERMANENT.some((word) => text.includes(word)) && TRANSIENT.some((word) => text.includes(word));
}
