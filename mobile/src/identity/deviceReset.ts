import { FONT_CACHE_DATABASE } from '@/theme/fontCache';

/** What a device reset touches beyond the identity's own stores. */
export interface DeviceResetEnvironment {
  setDeviceResetPending(pending: boolean): Promise<void>;
  isDeviceResetPending(): Promise<boolean>;
  /** Reloads the page; the reset itself runs early in the next start. */
  reloadPage(): void | Promise<void>;
  /** Deletes the local library data in the local database. */
  resetLocalLibraryData(): Promise<void>;
  /** Removes provider keys, credentials, "tavrin."-prefixed keys and the query cache. */
  clearDeviceStorage(): Promise<void>;
  /** The page's IndexedDB, when it has one. */
  indexedDB: () => IDBFactory | undefined;
  /** The page's Cache Storage, when it has one. */
  caches: () => CacheStorage | undefined;
}

/** Options of `requestDeviceReset`. */
export interface DeviceResetRequest {
  /** Keep the pending flag even when the reload fails, so the next start still resets. */
  retainPendingOnReloadFailure?: boolean;
}

/** Device reset: request it (flag and reload) and complete it on the next start. */
export interface DeviceReset {
  requestDeviceReset(options?: DeviceResetRequest): Promise<void>;
  /** Completes a requested reset; runs at most once per page, a failed run may be repeated. */
  completePendingDeviceReset(): Promise<void>;
  /** Deletes the file caches: the font and resource databases, then every "tavrin" cache. */
  clearDeviceFileCaches(): Promise<void>;
}

/** IndexedDB databases of cached files, deleted in this order. */
const FILE_CACHE_DATABASES = [FONT_CACHE_DATABASE, 'tavrin-resource-files'] as const;

function deleteDatabase(factory: IDBFactory, name: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = factory.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onblocked = () => reject(new Error('Close other Tavrin windows and retry device reset'));
    request.onerror = () => reject(request.error ?? new Error('Local cache removal failed'));
  });
}

/** Builds the device reset over the given environment. */
export function createDeviceReset(environment: DeviceResetEnvironment): DeviceReset {
  let completion: Promise<void> | null = null;

  const clearDeviceFileCaches = async () => {
    const factory = environment.indexedDB();
    if (factory) for (const name of FILE_CACHE_DATABASES) await deleteDatabase(factory, name);
    const caches = environment.caches();
    if (!caches) return;
    for (const name of await caches.keys()) if (name.startsWith('tavrin')) await caches.delete(name);
  };

  const complete = async () => {
    if (!(await environment.isDeviceResetPending())) return;
    await environment.resetLocalLibraryData();
    await environment.clearDeviceStorage();
    await clearDeviceFileCaches();
    await environment.setDeviceResetPending(false);
  };

  return {
    async requestDeviceReset(options = {}) {
      await environment.setDeviceResetPending(true);
      try {
        await environment.reloadPage();
      } catch (error) {
        if (!options.retainPendingOnReloadFailure) await environment.setDeviceResetPending(false);
        throw error;
      }
    },
    completePendingDeviceReset() {
      completion ??= complete().catch((error: unknown) => {
        completion = null;
        throw error;
      });
      return completion;
    },
    clearDeviceFileCaches,
  };
}
