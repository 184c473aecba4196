// Two and three devices, each with its own SQLite database and the real content, editor and sync record
// stores, sync through one in-memory cloud that keeps every version (as Google Drive does) while calls fail,
// replies get lost and the writer edits between two calls. However the steps fell, once the devices settle
// they must be identical with nothing pending, with every text kept and no identical copies.
import { describe, expect, it, vi } from 'vitest';
import { type OpenWorldDevice, describeFailures, runRandomWorlds, worldSeeds } from './fixtures/convergenceWorld';
import { MemoryCloud, type MemoryOperation, type MemoryProviderOptions } from './fixtures/memoryCloud';
import { replayableUuid } from './fixtures/replayableIds';
import { openSyncDevice } from './fixtures/syncDevice';

vi.mock('@/storage/randomness', async (original) => ({
  ...(await original<typeof import('@/storage/randomness')>()),
  createUuid: () => replayableUuid(),
}));

const CALLS: Record<'push' | 'pull' | 'read', MemoryOperation> = { push: 'push', pull: 'pull', read: 'readCurrent' };

/** Devices over one in-memory cloud, their faults injected into their providers. */
function memoryWorld(cloud: MemoryCloud, options: MemoryProviderOptions = {}): OpenWorldDevice {
  return async (name) => {
    const device = await openSyncDevice(name, cloud, options);
    const { provider } = device;
    return {
      ...device,
      faults: {
        before: (call, fault) => provider.inject(CALLS[call], fault),
        after: (call, fault) => provider.after(CALLS[call], fault),
        clear: () => provider.clearFaults(),
      },
    };
  };
}

const seeds = worldSeeds(1000);

describe('devices syncing through a cloud that keeps every version', () => {
  it(`converge over ${seeds.length} random worlds`, async () => {
    // Pages of 1 to 7 changes, so versions of one entity arrive together or one by one.
    const lane = { open: async (seed: number) => memoryWorld(new MemoryCloud(), { pageSize: 1 + (seed % 7) }) };
    const failures = await runRandomWorlds(seeds, [lane]);
    if (failures.length > 0) console.log(describeFailures(failures));
    expect(failures.slice(0, 1)).toEqual([]);
  }, 3_600_000);
});
