import { describe, expect, it, vi } from 'vitest';
import type { StringStore } from '@/storage';
import { DEVICE_ID_PREFERENCE, createContentStoreResolver } from './getContentStore';
import type { SqliteContentStore } from './SqliteContentStore';

function memoryPreferences(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const preferences: StringStore = {
    get: vi.fn(async (key: string) => values.get(key) ?? null),
    set: vi.fn(async (key: string, value: string) => {
      values.set(key, value);
    }),
    remove: async (key: string) => {
      values.delete(key);
    },
  };
  return { preferences, values };
}

const store = {} as SqliteContentStore;

describe('getContentStore', () => {
  it('opens the identity\'s library with the stored device id', async () => {
    const { preferences } = memoryPreferences({ [DEVICE_ID_PREFERENCE]: 'device-kept' });
    const createStore = vi.fn(async () => store);
    const resolve = createContentStoreResolver({ storedIdentity: async () => ({ id: ' id-1 ' }), preferences, createStore });
    expect(await resolve()).toBe(store);
    expect(createStore).toHaveBeenCalledWith('library:id-1', 'device-kept');
    expect(preferences.set).not.toHaveBeenCalled();
  });

  it('creates and stores one device id when none is kept, also for racing first calls', async () => {
    const { preferences, values } = memoryPreferences();
    const createStore = vi.fn(async () => store);
    const resolve = createContentStoreResolver({ storedIdentity: async () => ({ id: 'id-1' }), preferences, createStore });
    await Promise.all([resolve(), resolve()]);
    await resolve();
    const created = values.get(DEVICE_ID_PREFERENCE);
    expect(created).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(preferences.set).toHaveBeenCalledOnce();
    expect(createStore.mock.calls).toEqual([0, 1, 2].map(() => ['library:id-1', created]));
  });

  it('refuses to open content without a library identity, and makes no device id for it', async () => {
    const { preferences } = memoryPreferences();
    const createStore = vi.fn(async () => store);
    const resolve = createContentStoreResolver({ storedIdentity: async () => null, preferences, createStore });
    await expect(resolve()).rejects.toThrow('A local library identity is required before opening content');
    expect(preferences.get).not.toHaveBeenCalled();
    expect(createStore).not.toHaveBeenCalled();
  });
});
