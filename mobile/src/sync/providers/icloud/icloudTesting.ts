// Test fixtures of the iCloud provider: providers over the emulated CloudKit database, reached through the
// real command body in a helper process.
import { memoryStore, type MemoryStore } from '@/identity/identityTestKit';
import type { CloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import type { DesktopCloudKitClient } from '../../cloudkit';
import { recordingCloudKitClient } from '../../cloudkit/cloudKitTesting';
import { ICloudSyncProvider, type ICloudSyncProviderOptions, iCloudEnabledKey } from './ICloudSyncProvider';

/** The application's container. */
export const TEST_CONTAINER = 'iCloud.com.holbek.tavrin';

/** A provider of one device, with what it asked and waited for. */
export interface TestICloudProvider {
  readonly provider: ICloudSyncProvider;
  readonly client: DesktopCloudKitClient;
  readonly preferences: MemoryStore;
  /** Operations sent to the command, in order. */
  readonly operations: string[];
  /** Waits between account status questions and between read retries, in order. */
  readonly waits: number[];
}

/**
 * A provider over the server as a device of its own (own client, token and preferences). `connected`
 * switches sync on in its preferences without connecting (the zone must exist already).
 */
export function iCloudProviderOver(
  server: CloudKitCommandServer,
  options: { connected?: boolean; window?: string } & Omit<ICloudSyncProviderOptions, 'client' | 'sleep'> = {},
): TestICloudProvider {
  const { client, operations, waits } = recordingCloudKitClient(server, options.window);
  const preferences = memoryStore();
  if (options.connected === true) preferences.entries.set(iCloudEnabledKey(TEST_CONTAINER), 'true');
  const provider = new ICloudSyncProvider(TEST_CONTAINER, preferences, {
    ...options,
    client,
    sleep: async (milliseconds) => void waits.push(milliseconds),
  });
  return { provider, client, preferences, operations, waits };
}
