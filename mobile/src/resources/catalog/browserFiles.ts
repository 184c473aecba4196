// Files picked outside the shell, kept in the page's own database under their "browser:" location.

const DATABASE = 'tavrin-resource-files';
const STORE = 'files';

function openFiles(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('File storage unavailable'));
    request.onblocked = () => reject(new Error('File storage unavailable'));
  });
}

async function withStore<T>(mode: IDBTransactionMode, run: (store: IDBObjectStore) => IDBRequest<T>, factory: IDBFactory): Promise<T> {
  const database = await openFiles(factory);
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = database.transaction(STORE, mode);
      const request = run(transaction.objectStore(STORE));
      // Resolved once the transaction has committed, so a kept file is on disk before its location is used.
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error ?? request.error ?? new Error('File storage failed'));
      transaction.onabort = () => reject(transaction.error ?? new Error('File storage failed'));
    });
  } finally {
    database.close();
  }
}

/** Keeps the file under its location. */
export function keepBrowserFile(location: string, file: Blob, factory: IDBFactory = indexedDB): Promise<void> {
  return withStore('readwrite', (store) => store.put(file, location), factory).then(() => undefined);
}

/** The file kept under the location; "File missing" when there is none. */
export async function browserFile(location: string, factory: IDBFactory = indexedDB): Promise<Blob> {
  const found: unknown = await withStore('readonly', (store) => store.get(location), factory);
  if (!(found instanceof Blob)) throw new Error('File missing');
  return found;
}
