import { isInsideMacShell } from '@/shell/internals';
import { eraseDeviceAIKeys } from './deviceAIVault';
import { createDeviceStorageEraser } from './deviceStorage';
import { DEVICE_RESET_PENDING, DIAGNOSTICS_NAMESPACE, PREFERENCES_NAMESPACE } from './namespaces';
import { createCredentialsStorage } from './credentialsStorage';
import { persistentStore } from './persistentStore';
import { createSessionStore } from './sessionStore';
import { createNamespacedStorage, type StringStore } from './stringStore';

/** Preferences: string values under "tavrin.preferences." in the persistent store. */
export const preferencesStorage: StringStore = createNamespacedStorage(PREFERENCES_NAMESPACE, persistentStore);

/** Diagnostics: string values under "tavrin.diagnostics." in the persistent store. */
export const diagnosticsStorage: StringStore = createNamespacedStorage(DIAGNOSTICS_NAMESPACE, persistentStore);

/** The session store behind the credentials, chosen once when this module loads. */
export const sessionStore: StringStore = createSessionStore();

/** Credentials: string values under "tavrin.credentials." in the session store, keys registered. */
export const credentialsStorage: StringStore = createCredentialsStorage(sessionStore, persistentStore);

/** Raw keys of the persistent store in the shape the query cache's persister expects. */
export const queryCacheStorage = {
  getItem: (key: string) => persistentStore.getItem(key),
  setItem: (key: string, value: string) => persistentStore.setItem(key, value),
  removeItem: (key: string) => persistentStore.removeItem(key),
};

/** Removes each bare key from the credential store. */
export async function clearCredentials(keys: readonly string[]): Promise<void> {
  for (const key of keys) await credentialsStorage.remove(key);
}

/** Removes every preference whose key begins with `prefix`. */
export async function clearPreferencesByPrefix(prefix: string): Promise<void> {
  const full = `${PREFERENCES_NAMESPACE}.${prefix}`;
  const keys = await persistentStore.getAllKeys();
  await persistentStore.multiRemove(keys.filter((key) => key.startsWith(full)));
}


/**
 * Erases the application's local data for a device reset: the personal AI vault (inside the shell on
 * a Mac), every known credential, and every persistent key in the "tavrin." namespaces plus the query
 * cache. The reset flag itself is left for the caller.
 */
export const clearDeviceStorage: () => Promise<void> = createDeviceStorageEraser({
  persistent: persistentStore,
  credentials: credentialsStorage,
  preferences: preferencesStorage,
  insideMacShell: isInsideMacShell,
  eraseVault: eraseDeviceAIKeys,
});

/** True while a device reset is pending. */
export async function isDeviceResetPending(): Promise<boolean> {
  return (await persistentStore.getItem(DEVICE_RESET_PENDING)) === 'true';
}

/** Marks a device reset as pending (true writes "true") or finished (false removes the flag). */
export async function setDeviceResetPending(pending: boolean): Promise<void> {
  if (pending) await persistentStore.setItem(DEVICE_RESET_PENDING, 'true');
  else await persistentStore.removeItem(DEVICE_RESET_PENDING);
}
