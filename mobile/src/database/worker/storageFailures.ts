// IndexedDB's reason for the last failed request or transaction under the file, kept until a failure is
// reported. The back-end turns every such failure into a plain I/O error and keeps at most "transaction
// aborted"; the reason tells a full disk (or an exhausted quota) apart. WebKit aborts a write transaction that
// meets a full disk without any error at all, or refuses a record its own database has no room for with a bare
// UnknownError; either is recorded as a refused write.
const REFUSED_WRITE = Symbol('refused write');
let storageReason: unknown = null;
let watching = false;

function reasonOf(error: DOMException, mode: IDBTransactionMode): unknown {
  return mode === 'readwrite' && error.name === 'UnknownError' ? REFUSED_WRITE : error;
}

/** Watches every transaction of this worker's IndexedDB for the failures a full disk causes. */
export function watchStorageFailures(): void {
  if (watching) return;
  watching = true;
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function watched(this: IDBDatabase, ...args: Parameters<IDBDatabase['transaction']>) {
    const opened = transaction.apply(this, args);
    // The back-end aborts the transaction at every failed request, and the requests that abort cancels fail in
    // turn: aborting the ended transaction again throws, uncaught, which the page takes for the worker failing
    // and then loses the true failure. Once ended, there is nothing left to abort.
    const abort = opened.abort;
    opened.abort = function abortOnce(this: IDBTransaction) {
      try {
        abort.call(this);
      } catch (error) {
        if (!(error instanceof DOMException && error.name === 'InvalidStateError')) throw error;
      }
    };
    // Request errors bubble to their transaction; a request cancelled by an abort says only that, and the
    // failure that caused it stays the reason. An abort carries the transaction's own error, if any.
    opened.addEventListener('error', (event) => {
      const error = (event.target as IDBRequest | null)?.error ?? null;
      if (error !== null && error.name !== 'AbortError') storageReason = reasonOf(error, opened.mode);
    });
    opened.addEventListener('abort', () => {
      storageReason = (opened.error === null ? null : reasonOf(opened.error, opened.mode))
        ?? storageReason ?? (opened.mode === 'readwrite' ? REFUSED_WRITE : null);
    });
    return opened;
  };
}

/** The reason of the last storage failure seen, which is then forgotten. */
export function takeStorageReason(): unknown {
  const reason = storageReason;
  storageReason = null;
  return reason;
}

const FULL_TEXT = /quota|no space|disk.*full|storage.*full|SQLITE_FULL/i;

/** True when `reason` (a storage failure's reason, or the back-end's last error) is a full disk or an exhausted quota. */
export function meansStorageFull(reason: unknown): boolean {
  if (reason === REFUSED_WRITE) return true;
  if (typeof reason !== 'object' || reason === null) return false;
  const { name, message } = reason as { name?: unknown; message?: unknown };
  return name === 'QuotaExceededError' || (typeof message === 'string' && FULL_TEXT.test(message));
}
