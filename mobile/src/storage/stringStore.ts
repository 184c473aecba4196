import type { PersistentStore } from './persistentStore';

/** An asynchronous store of string values by key. */
export interface StringStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

/** Storage key of `key` in `namespace`: the namespace, ".", the key. */
export function namespacedKey(namespace: string, key: string): string {
  return `${namespace}.${key}`;
}

/** A store that keeps each key under `namespace` + "." in the backing store. */
export function createNamespacedStorage(namespace: string, backing: PersistentStore): StringStore {
  return {
    get: (key) => backing.getItem(namespacedKey(namespace, key)),
    set: (key, value) => backing.setItem(namespacedKey(namespace, key), value),
    remove: (key) => backing.removeItem(namespacedKey(namespace, key)),
  };
}
