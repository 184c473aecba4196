// The catalogue's two copies: the device copy with this device's file locations, and the synced copy in
// the user preferences with only Drive locations. Writes go one after another within the page.
import type { PreferenceEdit, UserPreferences } from '@/content';
import type { StringStore } from '@/storage';
import { type Resource, isSharedLocation } from './resource';
import { parseResourceCatalog, resourceCatalogText } from './resourceCatalog';

/** Where the catalogue is kept: the content store's user preferences and the device's preferences. */
export interface ResourceStorage {
  readonly repository: {
    getUserPreferences(): Promise<UserPreferences>;
    saveUserPreferences(edit: PreferenceEdit): Promise<void>;
  };
  readonly device: StringStore;
}

/** The device copy's key for a library identity. */
export const resourceStorageKey = (identityId: string) => `resources.${identityId}`;

/** The list with every file location that means nothing on other devices emptied. */
export function emptyDeviceLocations(resources: readonly Resource[]): Resource[] {
  return resources.map((entry) => (entry.kind === 'file' && !isSharedLocation(entry.location) ? { ...entry, location: '' } : entry));
}

/** The synced list, each file without a location taking the device copy's location of the same id. */
export function combineResourceCatalogs(synced: readonly Resource[], device: readonly Resource[]): Resource[] {
  const local = new Map(device.map((entry) => [entry.id, entry.location]));
  return synced.map((entry) => {
    const location = entry.kind === 'file' && entry.location === '' ? local.get(entry.id) : undefined;
    return location === undefined ? entry : { ...entry, location };
  });
}

const parseOptional = (text: string | null | undefined) => (typeof text === 'string' ? parseResourceCatalog(text) : undefined);

async function readCopies(storage: ResourceStorage, key: string) {
  const [preferences, deviceText] = await Promise.all([storage.repository.getUserPreferences(), storage.device.get(key)]);
  return { synced: parseOptional(preferences.resourceCatalog), device: parseOptional(deviceText), deviceText };
}

/** The catalogue as this device sees it; a device copy without a synced one is first shared. */
export async function loadResources(storage: ResourceStorage, key: string): Promise<Resource[]> {
  const { synced, device } = await readCopies(storage, key);
  if (synced === undefined && device !== undefined) {
    await storage.repository.saveUserPreferences({ resourceCatalog: resourceCatalogText(emptyDeviceLocations(device)) });
    return device;
  }
  return combineResourceCatalogs(synced ?? [], device ?? []);
}

let chain: Promise<unknown> = Promise.resolve();

/**
 * Applies a transformation to the current catalogue and stores the result in both copies; the synced
 * copy's save carries the catalogue before the edit as the base of the preference merge. Writes of the
 * page run one at a time, each on what the one before it left.
 */
export function writeResources(
  storage: ResourceStorage,
  key: string | undefined,
  transform: (current: Resource[]) => Resource[] | Promise<Resource[]>,
): Promise<Resource[]> {
  const run = async () => {
    if (key === undefined) throw new Error('Resources unavailable');
    const { synced, device, deviceText: previous } = await readCopies(storage, key);
    const current = synced === undefined ? (device ?? []) : combineResourceCatalogs(synced, device ?? []);
    const next = await transform(current);
    await storage.device.set(key, resourceCatalogText(next));
    try {
      await storage.repository.saveUserPreferences({
        baseResourceCatalog: resourceCatalogText(emptyDeviceLocations(current)),
        resourceCatalog: resourceCatalogText(emptyDeviceLocations(next)),
      });
    } catch (failure) {
      // Both copies change together or neither does.
      await (previous === null ? storage.device.remove(key) : storage.device.set(key, previous));
      throw failure;
    }
    return next;
  };
  const result = chain.then(run, run);
  chain = result.catch(() => undefined);
  return result;
}
