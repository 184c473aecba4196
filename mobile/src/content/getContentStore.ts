import { libraryReplicaKey } from '@/database';
import { getStoredIdentity } from '@/identity';
import { type StringStore, createUuid, preferencesStorage } from '@/storage';
import { type ContentStoreFactory, createSqliteContentStore } from './createSqliteContentStore';
import type { SqliteContentStore } from './SqliteContentStore';

/** The preference that keeps this installation's device id. */
export const DEVICE_ID_PREFERENCE = 'sync.device-id';

/** A new device id for this installation: a random UUID. */
export function createLocalDeviceId(): string {
  return createUuid();
}

/** Where the content store of the current library comes from. */
export interface ContentStoreSources {
  storedIdentity(): Promise<{ id: string } | null>;
  preferences: StringStore;
  createStore: ContentStoreFactory;
}

/**
 * Resolves the content store of the stored identity's library for this device, creating and storing
 * the device id first when there is none. Fails when no library identity is stored.
 */
export function createContentStoreResolver(sources: ContentStoreSources): () => Promise<SqliteContentStore> {
  // Racing first calls share one read, so they cannot store two different new ids.
  let reading: Promise<string> | null = null;
  const readDeviceId = async () => {
    const stored = await sources.preferences.get(DEVICE_ID_PREFERENCE);
    if (stored) return stored;
    const created = createLocalDeviceId();
    await sources.preferences.set(DEVICE_ID_PREFERENCE, created);
    return created;
  };
  return async () => {
    const identity = await sources.storedIdentity();
    if (identity === null) throw new Error('A local library identity is required before opening content');
    reading ??= readDeviceId().finally(() => {
      reading = null;
    });
    return sources.createStore(libraryReplicaKey(identity.id), await reading);
  };
}

/**
 * The content store of the current library on this device.
 * seam: the sync backend supplies the content store once it exists; until then this does the least of
 * what it would do (device id, identity check, replica key).
 */
export const getContentStore: () => Promise<SqliteContentStore> = createContentStoreResolver({
  storedIdentity: getStoredIdentity,
  preferences: preferencesStorage,
  createStore: createSqliteContentStore,
});
