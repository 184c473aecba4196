/** The browser database of downloaded fonts: "tavrin-fonts", version 1, store "files" keyed by digest. */
export const FONT_CACHE_DATABASE = 'tavrin-fonts';
const STORE = 'files';

function open(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(FONT_CACHE_DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('Font cache unavailable'));
  });
}

// The database is opened for every access and closed after it, so no connection outlives its use.
async function withStore<T>(mode: IDBTransactionMode, use: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await open();
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = use(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error ?? request.error ?? new Error('Font cache failed'));
      transaction.onabort = () => reject(transaction.error ?? new Error('Font cache failed'));
    });
  } finally {
    db.close();
  }
}

/** The cached bytes of a digest, or null. */
export async function readCachedFont(sha256: string): Promise<Uint8Array | null> {
  const value = await withStore<unknown>('readonly', (store) => store.get(sha256));
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return null;
}

/** Stores (replaces) the bytes of a digest. */
export async function writeCachedFont(sha256: string, bytes: Uint8Array): Promise<void> {
  await withStore('readwrite', (store) => store.put(bytes, sha256));
}
