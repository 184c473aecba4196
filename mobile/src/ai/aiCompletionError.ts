/** Codes of `AICompletionError`: any provider-side failure, or the fetch aborted by the platform. */
export type AICompletionErrorCode = 'UPSTREAM_ERROR' | 'UPSTREAM_TIMEOUT';

/** A completion that a provider could not deliver; `code` says which kind of failure it was. */
export class AICompletionError extends Error {
  /** What kind of failure this is. */
  readonly code: AICompletionErrorCode;

  constructor(code: AICompletionErrorCode, message: string) {
    super(message);
    this.name = 'AICompletionError';
    this.code = code;
  }
}
