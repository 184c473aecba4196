// A browser database of one object store "files" (version 1), opened for every access and closed after
// it, so no connection outlives its use (a device reset can then delete the database).

/** One request against the store, inside a transaction of `mode`; resolved once the transaction has committed. */
export type FileStoreAccess = <T>(mode: IDBTransactionMode, use: (store: IDBObjectStore) => IDBRequest<T>) => Promise<T>;

/** Access to the "files" store of database `name`; failures carry `failure` unless the browser gives its own. */
export function fileStoreDatabase(name: string, failure: string): FileStoreAccess {
  const STORE = 'files';
  const open = () => new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(failure));
  });
  return async (mode, use) => {
    const db = await open();
    try {
      return await new Promise((resolve, reject) => {
        const transaction = db.transaction(STORE, mode);
        const request = use(transaction.objectStore(STORE));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error ?? request.error ?? new Error(failure));
        transaction.onabort = () => reject(transaction.error ?? new Error(failure));
      });
    } finally {
      db.close();
    }
  };
}
