import { DISK_FULL_MESSAGE } from './sqliteError';

/** The page's IndexedDB database that holds the editor's recovery records beside the library's database. */
export const RECOVERY_JOURNAL_DATABASE = 'tavrin.recoveries';
const STORE = 'recoveries';
const VERSION = 1;

/** One recovery record as the journal keeps it: its text (as UTF-8 when long) and where it belongs. */
export interface JournalRow {
  readonly replicaKey: string;
  readonly documentId: string;
  readonly sessionId: string;
  /** The editing session's count of the value it holds; null for a record written outside a session's order. */
  readonly sequence: number | null;
  readonly record: string | Uint8Array;
}

/**
 * The editor's recovery records, kept in an IndexedDB database of their own: a record reaches the disk in one
 * small transaction that never waits for the library's database, where a save of a long document can take
 * seconds. Writes of one session are ordered by its sequence: an older value never replaces a newer one, and a
 * clear after a save removes only what that save covered.
 */
export interface RecoveryJournal {
  /** Stores `row` unless the session's row there already holds a later sequence. */
  put(row: JournalRow): Promise<void>;
  /** The rows of one document of one replica. */
  list(replicaKey: string, documentId: string): Promise<JournalRow[]>;
  /** Removes the session's row; with `through`, only when it holds that sequence or an earlier one. */
  clear(replicaKey: string, documentId: string, sessionId: string, through?: number): Promise<void>;
  /** Removes every row (the library's data is being reset). */
  clearAll(): Promise<void>;
}

// IndexedDB reports a full disk or an exhausted quota by name or message; WebKit aborts a write transaction
// that meets a full disk without any error at all. Either is told as the database's own full-disk failure.
function failureOf(error: DOMException | null, writing: boolean): Error {
  const text = `${error?.name ?? ''} ${error?.message ?? ''}`;
  if ((error === null && writing) || /quota|full|no space/i.test(text)) return new Error(DISK_FULL_MESSAGE, { cause: error });
  return new Error(`Recovery journal: ${text.trim() || 'the transaction was aborted'}`, { cause: error });
}

// Opens the journal's database; `closed` is told when the connection goes (another page upgrades or deletes the
// database, or the browser closes it), so the next use opens it again.
function opened(factory: IDBFactory, name: string, closed: () => void): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, VERSION);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(STORE, { keyPath: ['replicaKey', 'documentId', 'sessionId'] });
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => {
        db.close();
        closed();
      };
      db.onclose = closed;
      resolve(db);
    };
    request.onerror = () => reject(failureOf(request.error, false));
    request.onblocked = () => reject(new Error('Recovery journal: the database is blocked by another page'));
  });
}

/** The journal in `factory`'s database `name`, opened on first use (again after a failed opening or a close). */
export function openRecoveryJournal(factory: IDBFactory, name = RECOVERY_JOURNAL_DATABASE): RecoveryJournal {
  let database: Promise<IDBDatabase> | null = null;
  const connect = () => {
    if (database !== null) return database;
    // Only this attempt's connection is forgotten when it goes, never a newer one.
    const attempt: Promise<IDBDatabase> = opened(factory, name, () => {
      if (database === attempt) database = null;
    }).catch((failure: unknown) => {
      if (database === attempt) database = null;
      throw failure;
    });
    database = attempt;
    return attempt;
  };

  // Runs `work` in one transaction and settles once the transaction has committed (or failed).
  const transact = async <T>(mode: IDBTransactionMode, work: (store: IDBObjectStore, done: (value: T) => void) => void): Promise<T> => {
    const db = await connect();
    return new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(STORE, mode, { durability: 'strict' });
      let result: T;
      work(transaction.objectStore(STORE), (value) => {
        result = value;
      });
      transaction.oncomplete = () => resolve(result);
      transaction.onerror = () => reject(failureOf(transaction.error, mode === 'readwrite'));
      transaction.onabort = () => reject(failureOf(transaction.error, mode === 'readwrite'));
    });
  };

  const key = (replicaKey: string, documentId: string, sessionId: string) => [replicaKey, documentId, sessionId];

  return {
    put: (row) => transact<void>('readwrite', (store) => {
      const read = store.get(key(row.replicaKey, row.documentId, row.sessionId));
      read.onsuccess = () => {
        const stored = read.result as JournalRow | undefined;
        if (stored !== undefined && stored.sequence !== null && row.sequence !== null && stored.sequence > row.sequence) return;
        store.put(row);
      };
    }),

    list: (replicaKey, documentId) => transact<JournalRow[]>('readonly', (store, done) => {
      const read = store.getAll(IDBKeyRange.bound([replicaKey, documentId], [replicaKey, documentId, []]));
      read.onsuccess = () => done(read.result as JournalRow[]);
    }),

    clear: (replicaKey, documentId, sessionId, through) => transact<void>('readwrite', (store) => {
      const at = key(replicaKey, documentId, sessionId);
      const read = store.get(at);
      read.onsuccess = () => {
        const stored = read.result as JournalRow | undefined;
        if (stored === undefined) return;
        if (through !== undefined && stored.sequence !== null && stored.sequence > through) return;
        store.delete(at);
      };
    }),

    clearAll: () => transact<void>('readwrite', (store) => {
      store.clear();
    }),
  };
}

let pageJournal: RecoveryJournal | null | undefined;

/** The page's journal, or null where the page has no IndexedDB (records then go to the library's database). */
export function pageRecoveryJournal(): RecoveryJournal | null {
  pageJournal ??= typeof indexedDB === 'undefined' ? null : openRecoveryJournal(indexedDB);
  return pageJournal;
}
