// Device reset against an in-memory IndexedDB and a scripted Cache Storage.
import 'fake-indexeddb/auto';
import { describe, expect, it, vi } from 'vitest';
import { createDeviceReset, type DeviceResetEnvironment } from './deviceReset';

function openDatabase(name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function databaseNames(): Promise<string[]> {
  return (await indexedDB.databases()).map((entry) => entry.name!).sort();
}

function fakeCaches(names: string[]): CacheStorage {
  return {
    keys: async () => [...names],
    delete: async (name: string) => {
      const index = names.indexOf(name);
      if (index >= 0) names.splice(index, 1);
      return index >= 0;
    },
  } as unknown as CacheStorage;
}

function environment(overrides: Partial<DeviceResetEnvironment> = {}) {
  let pending = false;
  const steps: string[] = [];
  const env: DeviceResetEnvironment = {
    setDeviceResetPending: async (value) => { pending = value; steps.push(`pending:${value}`); },
    isDeviceResetPending: async () => pending,
    reloadPage: () => { steps.push('reload'); },
    resetLocalLibraryData: async () => { steps.push('library'); },
    clearDeviceStorage: async () => { steps.push('storage'); },
    indexedDB: () => indexedDB,
    caches: () => undefined,
    ...overrides,
  };
  return { env, steps, isPending: () => pending };
}

describe('device reset', () => {
  it('completes a requested reset once per page: library, storage, file caches, then the flag', async () => {
    for (const name of ['tavrin-fonts', 'tavrin-resource-files', 'other-db']) (await openDatabase(name)).close();
    const cacheNames = ['tavrin-fonts-v1', 'tavrin-resources', 'someone-else'];
    const { env, steps, isPending } = environment({ caches: () => fakeCaches(cacheNames) });
    const reset = createDeviceReset(env);

    await reset.requestDeviceReset();
    await Promise.all([reset.completePendingDeviceReset(), reset.completePendingDeviceReset()]);
    await env.setDeviceResetPending(true);
    await reset.completePendingDeviceReset();

    expect(steps).toEqual(['pending:true', 'reload', 'library', 'storage', 'pending:false', 'pending:true']);
    expect(isPending()).toBe(true);
    expect(await databaseNames()).toEqual(['other-db']);
    expect(cacheNames).toEqual(['someone-else']);
  });

  it('lets a failed completion run again and keeps the flag meanwhile', async () => {
    const resetLocalLibraryData = vi.fn().mockRejectedValueOnce(new Error('database busy')).mockResolvedValue(undefined);
    const { env, isPending } = environment({ resetLocalLibraryData });
    const reset = createDeviceReset(env);
    await env.setDeviceResetPending(true);

    await expect(reset.completePendingDeviceReset()).rejects.toThrow('database busy');
    expect(isPending()).toBe(true);
    await reset.completePendingDeviceReset();
    expect(isPending()).toBe(false);
  });

  it('names the other window when a cache database is still open there', async () => {
    const open = await openDatabase('tavrin-fonts');
    const { env } = environment();
    await expect(createDeviceReset(env).clearDeviceFileCaches()).rejects.toThrow('Close other Tavrin windows and retry device reset');
    open.close();
  });

  it.each([
    { retain: false, pendingAfter: false },
    { retain: true, pendingAfter: true },
  ])('a failed reload clears the flag unless asked to retain it ($retain)', async ({ retain, pendingAfter }) => {
    const { env, isPending } = environment({ reloadPage: () => { throw new Error('no reload'); } });
    await expect(createDeviceReset(env).requestDeviceReset({ retainPendingOnReloadFailure: retain })).rejects.toThrow('no reload');
    expect(isPending()).toBe(pendingAfter);
  });
});
