// Two devices, each with its own SQLite database and the real content and sync record stores, sync through
// the Google Drive provider over one account of the Drive stand-in (real HTTP). What one writes reaches the
// other; edits made on both sides meet as a conflict copy, and no text is lost; a token that expires
// between passes is renewed and the pass goes on.
import { afterAll, afterEach, beforeAll, beforeEach, describe, it } from 'vitest';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { keepDeletionAgainstEdit, receiveAndKeepConcurrentEdits } from '../../fixtures/convergenceScenarios';
import { type SyncDevice, openSyncDeviceOver } from '../../fixtures/syncDevice';
import type { CloudProviderAdapter } from '../../providerContract';
import { driveProviderOver } from './driveTesting';

let standIn: DriveStandIn;
let account = 0;
let accountId = '';
let open: SyncDevice<CloudProviderAdapter>[] = [];
const tokens = new Map<SyncDevice<CloudProviderAdapter>, () => string>();
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());
beforeEach(() => {
  accountId = `converging-${++account}`;
});
afterEach(() => {
  for (const device of open) device.connection.close();
  open = [];
});

async function connectedDevice(name: string): Promise<SyncDevice<CloudProviderAdapter>> {
  const { provider, currentToken } = driveProviderOver(standIn, accountId);
  const device = await openSyncDeviceOver<CloudProviderAdapter>(name, provider);
  tokens.set(device, currentToken);
  open.push(device);
  return device;
}

describe('two devices syncing through Google Drive', () => {
  it('receive what the other wrote and keep both sides of concurrent edits, past an expired token', () =>
    receiveAndKeepConcurrentEdits(connectedDevice, (a) => standIn.expireToken(tokens.get(a)!())), 60_000);

  it('keep a deletion canonical against an edit, the edit surviving as its copy', () => keepDeletionAgainstEdit(connectedDevice), 60_000);
});
