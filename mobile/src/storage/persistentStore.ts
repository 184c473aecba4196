/** The asynchronous key/value interface over the page's web storage that every store here uses. */
export interface PersistentStore {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
  getAllKeys(): Promise<string[]>;
  multiRemove(keys: readonly string[]): Promise<void>;
}

/** The page's local or session storage, looked up on use so that importing never touches it. */
export type WebStorageSource = () => Storage;

/** Wraps a web storage area in the asynchronous interface; storage errors reject unchanged. */
export function createWebStorageStore(source: WebStorageSource): PersistentStore {
  return {
    async getItem(key) {
      return source().getItem(key);
    },
    async setItem(key, value) {
      source().setItem(key, value);
    },
    async removeItem(key) {
      source().removeItem(key);
    },
    async getAllKeys() {
      const storage = source();
      const keys: string[] = [];
      for (let index = 0; index < storage.length; index += 1) {
        const key = storage.key(index);
        if (key !== null) keys.push(key);
      }
      return keys;
    },
    async multiRemove(keys) {
      const storage = source();
      for (const key of keys) storage.removeItem(key);
    },
  };
}

/** The page's local storage; inside the shell the web view keeps it across restarts. */
export const localWebStorage: WebStorageSource = () => globalThis.localStorage;

/** The page's session storage (per tab). */
export const sessionWebStorage: WebStorageSource = () => globalThis.sessionStorage;

/** The persistent store of the application: the page's local storage. */
export const persistentStore: PersistentStore = createWebStorageStore(localWebStorage);
