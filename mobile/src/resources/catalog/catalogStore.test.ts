// Two devices, each with its own SQLite database and real content store, keep one catalogue through the
// Drive stand-in (real HTTP): file locations of one device stay on it, Drive locations travel, and
// concurrent edits of one entry both survive the preference merge.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { StringStore } from '@/storage';
import { type SyncDevice, openSyncDeviceOver } from '@/sync/fixtures/syncDevice';
import type { CloudProviderAdapter } from '@/sync/providerContract';
import { driveProviderOver } from '@/sync/providers/googleDrive/driveTesting';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { type ResourceStorage, loadResources, writeResources } from './catalogStore';
import type { Resource } from './resource';
import { parseResourceCatalog, resourceCatalogText } from './resourceCatalog';

const KEY = 'resources.library-1';
const T = '2026-03-01T09:30:00.000Z';
const resource = (id: string, fields: Partial<Resource> = {}): Resource => ({
  id, title: id, kind: 'file', location: '', mimeType: 'application/pdf', notes: '', updatedAt: T, bookIds: [], favorite: false, ...fields,
});

function memoryStore(): StringStore & { values: Map<string, string> } {
  const values = new Map<string, string>();
  return {
    values,
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => void values.set(key, value),
    remove: async (key) => void values.delete(key),
  };
}

let standIn: DriveStandIn;
let account = 0;
let open: SyncDevice<CloudProviderAdapter>[] = [];
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());
afterEach(() => {
  for (const device of open) device.connection.close();
  open = [];
});

async function devices(...names: string[]) {
  const accountId = `catalogue-${++account}`;
  return Promise.all(names.map(async (name) => {
    const device = await openSyncDeviceOver<CloudProviderAdapter>(name, driveProviderOver(standIn, accountId).provider);
    open.push(device);
    const deviceCopy = memoryStore();
    const storage: ResourceStorage = { repository: device.content, device: deviceCopy };
    return { device, deviceCopy, storage, load: () => loadResources(storage, KEY) };
  }));
}

const syncedCatalog = async (storage: ResourceStorage) => parseResourceCatalog((await storage.repository.getUserPreferences()).resourceCatalog ?? '');

describe('the device copy and the synced copy', () => {
  it('keep a bookmark on its device only, carry a Drive location, and never let a relink on one device reach the other', async () => {
    const [laptop, desk] = await devices('laptop', 'desk');
    await writeResources(laptop.storage, KEY, () => [
      resource('paper', { location: 'bookmark:AAEC' }),
      resource('scan', { location: 'drive:file-7' }),
      resource('upload', { location: 'browser:2c1e8f3a-3b8e-4f0a-9d62-0f3b8b1c1a11' }),
    ]);
    expect((await syncedCatalog(laptop.storage)).map((entry) => entry.location)).toEqual(['', 'drive:file-7', '']);
    expect(parseResourceCatalog(laptop.deviceCopy.values.get(KEY) ?? '')[0].location).toBe('bookmark:AAEC');
    expect((await laptop.load()).map((entry) => entry.location)).toEqual(['bookmark:AAEC', 'drive:file-7', 'browser:2c1e8f3a-3b8e-4f0a-9d62-0f3b8b1c1a11']);

    await laptop.device.sync();
    await desk.device.sync();
    expect((await desk.load()).map((entry) => entry.location)).toEqual(['', 'drive:file-7', '']);

    await writeResources(desk.storage, KEY, (current) => current.map((entry) => (entry.id === 'paper' ? { ...entry, location: 'bookmark:BBBB' } : entry)));
    await desk.device.sync();
    await laptop.device.sync();
    expect((await laptop.load())[0].location).toBe('bookmark:AAEC');
    expect((await desk.load())[0].location).toBe('bookmark:BBBB');
  }, 30_000);

  it('merge a memo written on one device with a tag written on the other since their last sync', async () => {
    const [laptop, desk] = await devices('laptop', 'desk');
    await writeResources(laptop.storage, KEY, () => [resource('atlas', { kind: 'note', mimeType: 'text/plain' })]);
    await laptop.device.sync();
    await desk.device.sync();

    const later = '2026-03-01T10:00:00.000Z';
    await writeResources(laptop.storage, KEY, (current) => current.map((entry) => ({ ...entry, memo: 'check the maps', updatedAt: later })));
    await writeResources(desk.storage, KEY, (current) => current.map((entry) => ({ ...entry, tags: ['geography'], updatedAt: later })));
    await laptop.device.sync();
    await desk.device.sync();
    await laptop.device.sync();

    for (const side of [laptop, desk]) expect(await side.load()).toEqual([expect.objectContaining({ memo: 'check the maps', tags: ['geography'] })]);
  }, 30_000);

  it('keep an edit that sync brings in while this device is in the middle of its own', async () => {
    const [laptop, desk] = await devices('laptop', 'desk');
    await writeResources(laptop.storage, KEY, () => [resource('atlas', { kind: 'note', mimeType: 'text/plain' })]);
    await laptop.device.sync();
    await desk.device.sync();
    await writeResources(desk.storage, KEY, (current) => current.map((entry) => ({ ...entry, tags: ['geography'] })));
    await desk.device.sync();

    await writeResources(laptop.storage, KEY, async (current) => {
      await laptop.device.sync();
      return current.map((entry) => ({ ...entry, memo: 'check the maps' }));
    });
    expect(await laptop.load()).toEqual([expect.objectContaining({ memo: 'check the maps', tags: ['geography'] })]);
  }, 30_000);
});

describe('writing the catalogue', () => {
  it('shares a device copy that was never synced, with its device-local locations emptied', async () => {
    const [only] = await devices('only');
    only.deviceCopy.values.set(KEY, resourceCatalogText([resource('paper', { location: 'bookmark:AAEC' })]));
    expect((await only.load())[0].location).toBe('bookmark:AAEC');
    expect((await syncedCatalog(only.storage))[0]).toMatchObject(resource('paper'));
  });

  it('applies writes started together one after the other, none lost', async () => {
    const [only] = await devices('only');
    await Promise.all(['a', 'b', 'c'].map((id) => writeResources(only.storage, KEY, (current) => [resource(id), ...current])));
    expect((await only.load()).map((entry) => entry.id).sort()).toEqual(['a', 'b', 'c']);
  });

  it('changes neither copy when the transformation or the synced save fails', async () => {
    const [only] = await devices('only');
    await writeResources(only.storage, KEY, () => [resource('kept', { location: 'bookmark:AAEC' })]);
    const before = { device: only.deviceCopy.values.get(KEY), synced: (await only.storage.repository.getUserPreferences()).resourceCatalog };

    await expect(writeResources(only.storage, KEY, () => {
      throw new Error('Title required');
    })).rejects.toThrow('Title required');
    const refusing: ResourceStorage = {
      device: only.deviceCopy,
      repository: {
        getUserPreferences: () => only.device.content.getUserPreferences(),
        saveUserPreferences: async () => {
          throw new Error('database is locked');
        },
      },
    };
    await expect(writeResources(refusing, KEY, (current) => [resource('lost', { location: 'bookmark:CCCC' }), ...current]))
      .rejects.toThrow('database is locked');

    expect({ device: only.deviceCopy.values.get(KEY), synced: (await only.storage.repository.getUserPreferences()).resourceCatalog }).toEqual(before);
    // The chain goes on after a failure.
    await writeResources(only.storage, KEY, (current) => [...current, resource('next')]);
    expect((await only.load()).map((entry) => entry.id)).toEqual(['kept', 'next']);
  });

  it('refuses to write without a library identity', async () => {
    const [only] = await devices('only');
    await expect(writeResources(only.storage, undefined, (current) => current)).rejects.toThrow('Resources unavailable');
  });
});
