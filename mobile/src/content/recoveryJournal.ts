import { DISK_FULL_MESSAGE } from '@/database';
import { type EditorV2Recovery, assertEditorV2Recovery } from '@/editor/drafts';
import { jsonParameter } from '@/sync/store';

/** The page's IndexedDB database that holds the editor's recovery records beside the library's database. */
export const RECOVERY_JOURNAL_DATABASE = 'tavrin.recoveries';
const STORE = 'recoveries';
const VERSION = 1;

/** One recovery record as the journal keeps it: its JSON text (as UTF-8 when long) and where it belongs. */
interface JournalRow {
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
  /** Stores `recovery` unless the session's record there already holds a later sequence. */
  put(replicaKey: string, recovery: EditorV2Recovery, sequence?: number): Promise<void>;
  /** The document's records, each checked; unreadable ones are left out. */
  list(replicaKey: string, documentId: string): Promise<EditorV2Recovery[]>;
  /** Removes the session's record; with `through`, only when it holds that sequence or an earlier one. */
  clear(replicaKey: string, documentId: string, sessionId: string, through?: number): Promise<void>;
}

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// IndexedDB reports a full disk or an exhausted quota by name or message; WebKit aborts a write transaction
// that meets a full disk without any error at all. Either is told as the database's own full-disk failure.
function failureOf(error: DOMException | null, writing: boolean): Error {
  const text = `${error?.name ?? ''} ${error?.message ?? ''}`;
  if ((error === null && writing) || /quota|full|no space/i.test(text)) return new Error(DISK_FULL_MESSAGE, { cause: error });
  return new Error(`Recovery journal: ${text.trim() || 'the transaction was aborted'}`, { cause: error });
}

function opened(factory: IDBFactory, name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, VERSION);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(STORE, { keyPath: ['replicaKey', 'documentId', 'sessionId'] });
    };
    request.onsuccess = () => {
      // Another page that upgrades the journal closes this connection first.
      request.result.onversionchange = () => request.result.close();
      resolve(request.result);
    };
    request.onerror = () => reject(failureOf(request.error, false));
    request.onblocked = () => reject(new Error('Recovery journal: the database is blocked by another page'));
  });
}

/** The journal in `factory`'s database `name`, opened on first use (again after a failed opening). */
export function openRecoveryJournal(factory: IDBFactory, name = RECOVERY_JOURNAL_DATABASE): RecoveryJournal {
  let database: Promise<IDBDatabase> | null = null;
  const connect = () => {
    database ??= opened(factory, name).catch((failure: unknown) => {
      database = null;
      throw failure;
    });
    return database;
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
    async put(replicaKey, recovery, sequence) {
      assertEditorV2Recovery(recovery);
      const parameter = await jsonParameter(recovery);
      const row: JournalRow = {
        replicaKey,
        documentId: recovery.documentId,
        sessionId: recovery.sessionId,
        sequence: sequence ?? null,
        record: typeof parameter === 'string' ? parameter : parameter.utf8,
      };
      await transact<void>('readwrite', (store) => {
        const read = store.get(key(replicaKey, row.documentId, row.sessionId));
        read.onsuccess = () => {
          const stored = read.result as JournalRow | undefined;
          if (stored !== undefined && stored.sequence !== null && row.sequence !== null && stored.sequence > row.sequence) return;
          store.put(row);
        };
      });
    },

    async list(replicaKey, documentId) {
      const rows = await transact<JournalRow[]>('readonly', (store, done) => {
        const read = store.getAll(IDBKeyRange.bound([replicaKey, documentId], [replicaKey, documentId, []]));
        read.onsuccess = () => done(read.result as JournalRow[]);
      });
      return rows.flatMap((row) => {
        try {
          const recovery: unknown = JSON.parse(typeof row.record === 'string' ? row.record : decoder.decode(row.record));
          assertEditorV2Recovery(recovery);
          return recovery.documentId === documentId && recovery.sessionId === row.sessionId ? [recovery] : [];
        } catch {
          return [];
        }
      });
    },

    async clear(replicaKey, documentId, sessionId, through) {
      await transact<void>('readwrite', (store) => {
        const at = key(replicaKey, documentId, sessionId);
        const read = store.get(at);
        read.onsuccess = () => {
          const stored = read.result as JournalRow | undefined;
          if (stored === undefined) return;
          if (through !== undefined && stored.sequence !== null && stored.sequence > through) return;
          store.delete(at);
        };
      });
    },
  };
}

/** The page's journal, or null where the page has no IndexedDB (records then go to the library's database). */
export function pageRecoveryJournal(): RecoveryJournal | null {
  return typeof indexedDB === 'undefined' ? null : openRecoveryJournal(indexedDB);
}
