/** Failure of a dictation; `code` and `message` hold the same code ("busy", "permission-denied", ...). */
export class DictationError extends Error {
  override readonly name = 'DictationError';

  /** Makes the error for `code`. */
  constructor(readonly code: string) {
    super(code);
  }
}

/** The dictation code of a failure: its `code` when it carries one, else its message. */
export function dictationErrorCode(error: unknown): string {
  if (error instanceof DictationError) return error.code;
  if (error instanceof Error) return error.message;
  return String(error);
}
