import { fileStoreDatabase } from '@/storage/browserDatabase';

/** The browser database of downloaded fonts: "tavrin-fonts", version 1, store "files" keyed by digest. */
export const FONT_CACHE_DATABASE = 'tavrin-fonts';
const withStore = fileStoreDatabase(FONT_CACHE_DATABASE, 'Font cache unavailable');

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
