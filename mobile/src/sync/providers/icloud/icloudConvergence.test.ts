// Two and three devices, each with its own SQLite database and the real content, editor and sync record
// stores, sync through the iCloud provider over one emulated CloudKit account (the real command body and
// bridge). What one writes reaches the others; edits made on several sides meet as conflict copies; and over
// random worlds with failing calls, lost replies and edits between calls, the devices settle identical.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type CloudKitCommandServer, startCloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import {
  keepDeletionAgainstEdit, keepSavingAfterAConflictInTheEditor, movesOnBothLeaveNoBookCopies, receiveAndKeepConcurrentEdits,
  trashedTwiceIsOne, writeAfterAMoveElsewhere,
} from '../../fixtures/convergenceScenarios';
import { type OpenWorldDevice, describeFailures, runRandomWorlds, worldSeeds } from '../../fixtures/convergenceWorld';
import { replayableUuid } from '../../fixtures/replayableIds';
import { type SyncDevice, openSyncDeviceOver } from '../../fixtures/syncDevice';
import type { ICloudSyncProvider } from './ICloudSyncProvider';
import { faultyICloudProviderOver, iCloudProviderOver } from './icloudTesting';

vi.mock('@/storage/randomness', async (original) => ({
  ...(await original<typeof import('@/storage/randomness')>()),
  createUuid: () => replayableUuid(),
}));

let server: CloudKitCommandServer;
let account = 0;
let open: SyncDevice<ICloudSyncProvider>[] = [];
beforeAll(() => {
  server = startCloudKitCommandServer();
});
afterAll(() => server.stop());
beforeEach(async () => {
  account += 1;
  await server.setEnvironment({ TAVRIN_CLOUDKIT_USER: `converging-${account}` });
});
afterEach(() => {
  for (const device of open) device.connection.close();
  open = [];
});

async function connectedDevice(name: string): Promise<SyncDevice<ICloudSyncProvider>> {
  const { provider } = iCloudProviderOver(server);
  await provider.connect();
  const device = await openSyncDeviceOver(name, provider);
  open.push(device);
  return device;
}

describe('two devices syncing through iCloud', () => {
  it('receive what the other wrote and keep both sides of concurrent edits', () => receiveAndKeepConcurrentEdits(connectedDevice), 60_000);

  it('keep a deletion canonical against an edit, the edit surviving as its copy', () => keepDeletionAgainstEdit(connectedDevice), 60_000);

  it('keep uploading after the other moved a document between books', () => writeAfterAMoveElsewhere(connectedDevice), 60_000);

  it('keep one document trashed on both, and a purge purged', () => trashedTwiceIsOne(connectedDevice), 60_000);

  it('keep saving from the editor after a conflict took its document', () => keepSavingAfterAConflictInTheEditor(connectedDevice), 60_000);

  it.each([['the mover', false], ['the renamer', true]])('copy no book when both move documents between the same books, %s syncing first', (_first, renamerFirst) =>
    movesOnBothLeaveNoBookCopies(connectedDevice, renamerFirst as boolean), 60_000);
});

// Devices over one account of a server, their faults planned on their CloudKit requests.
const iCloudWorld = (lane: CloudKitCommandServer): OpenWorldDevice => async (name) => {
  const { provider, faults } = faultyICloudProviderOver(lane);
  await provider.connect();
  return { ...(await openSyncDeviceOver(name, provider)), faults };
};

// Worlds run side by side, each lane with a command server of its own: a world mostly waits on its server.
const LANES = Number(process.env.TAVRIN_CONVERGENCE_LANES ?? 4);
// Each world here goes through a command server, about four times the cost of one on the in-memory cloud:
// the suite runs a quarter as many, and TAVRIN_CONVERGENCE_SEEDS asks for more.
const seeds = worldSeeds(250);

describe('devices syncing through iCloud over random worlds', () => {
  it(`converge over ${seeds.length} worlds`, async () => {
    const servers = Array.from({ length: LANES }, () => startCloudKitCommandServer());
    try {
      const lanes = servers.map((lane) => ({
        open: async (seed: number) => {
          await lane.setEnvironment({ TAVRIN_CLOUDKIT_USER: `world-${seed}` });
          return iCloudWorld(lane);
        },
      }));
      const failures = await runRandomWorlds(seeds, lanes);
      if (failures.length > 0) console.log(describeFailures(failures));
      expect(failures.slice(0, 1)).toEqual([]);
    } finally {
      await Promise.all(servers.map((lane) => lane.stop()));
    }
  }, 3_600_000);
});
