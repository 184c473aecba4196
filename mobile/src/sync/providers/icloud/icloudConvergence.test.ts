// Two devices, each with its own SQLite database and the real content and sync record stores, sync through
// the iCloud provider over one emulated CloudKit account (the real command body and bridge). What one
// writes reaches the other; edits made on both sides meet as a conflict copy, and no text is lost.
import { afterAll, afterEach, beforeAll, beforeEach, describe, it } from 'vitest';
import { type CloudKitCommandServer, startCloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import {
  keepDeletionAgainstEdit, receiveAndKeepConcurrentEdits, trashedTwiceIsOne, writeAfterAMoveElsewhere,
} from '../../fixtures/convergenceScenarios';
import { type SyncDevice, openSyncDeviceOver } from '../../fixtures/syncDevice';
import type { ICloudSyncProvider } from './ICloudSyncProvider';
import { iCloudProviderOver } from './icloudTesting';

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
});
