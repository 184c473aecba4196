/** How a failed local transaction ended: "abort" for aborts, interrupts and cancels, else "error". */
export type LocalTransactionFailureKind = 'abort' | 'error';

/** Classifies any failure: its name and message (or its text form) mentioning ABORT, INTERRUPT or CANCEL. */
export function localTransactionFailureKind(failure: unknown): LocalTransactionFailureKind {
  const text = failure instanceof Error ? `${failure.name} ${failure.message}` : String(failure);
  return /abort|interrupt|cancel/i.test(text) ? 'abort' : 'error';
}

/** A transaction of the single-window handle that was rolled back; `cause` is the original failure. */
export class LocalTransactionError extends Error {
  override readonly name = 'LocalTransactionError';
  /** Whether the transaction was aborted or failed. */
  readonly kind: LocalTransactionFailureKind;

  constructor(failure: unknown) {
    super(failure instanceof Error ? failure.message : String(failure), { cause: failure });
    this.kind = localTransactionFailureKind(failure);
  }
}
