// Test fixtures of the iCloud provider: providers over the emulated CloudKit database, reached through the
// real command body in a helper process.
import { memoryStore, type MemoryStore } from '@/identity/identityTestKit';
import type { CloudKitCommandServer, CommandInvoke } from '@/testing/cloudKitCommandServer';
import { DesktopCloudKitClient } from '../../cloudkit';
import { recordingCloudKitClient } from '../../cloudkit/cloudKitTesting';
import type { CloudCall, FaultPlan } from '../../fixtures/convergenceWorld';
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

// The cloud call a CloudKit request makes: storing an entity, reading the change feed or one record.
function callOf(args: Record<string, unknown>): CloudCall | undefined {
  const request = args.request as { operation?: unknown; records?: { recordType?: unknown }[] };
  switch (request.operation) {
    case 'saveRecords':
      return request.records?.some((record) => record.recordType === 'TavrinSyncEntity') ? 'push' : undefined;
    case 'fetchChanges':
      return 'pull';
    case 'fetchRecord':
      return 'read';
    default:
      return undefined;
  }
}

const failedReply = (error: unknown) => ({
  ok: false,
  error: { code: (error as { code?: unknown }).code ?? 'NETWORK_UNAVAILABLE', message: (error as Error).message ?? String(error) },
});

/**
 * A provider over the server as a device of its own, whose requests go through faults a test plans: run
 * before a request reaches the command, or after it took effect and before its reply (a throwing fault
 * then answers the failure instead of the reply, as a lost connection would).
 */
export function faultyICloudProviderOver(server: CloudKitCommandServer): { provider: ICloudSyncProvider; faults: FaultPlan } {
  const before = new Map<CloudCall, (() => unknown)[]>();
  const after = new Map<CloudCall, (() => unknown)[]>();
  const run = async (queues: Map<CloudCall, (() => unknown)[]>, call: CloudCall | undefined) => {
    const fault = call === undefined ? undefined : queues.get(call)?.shift();
    if (fault !== undefined) await fault();
  };
  const invoke = server.invoke();
  const faulty: CommandInvoke = async (name, args) => {
    const call = callOf(args);
    try {
      await run(before, call);
    } catch (error) {
      return failedReply(error);
    }
    const reply = await invoke(name, args);
    try {
      await run(after, call);
    } catch (error) {
      return failedReply(error);
    }
    return reply;
  };
  const client = new DesktopCloudKitClient({
    invoke: faulty,
    isNativeModuleAvailable: () => true,
    retry: { sleep: async () => undefined, warn: () => {} },
  });
  const preferences = memoryStore();
  const provider = new ICloudSyncProvider(TEST_CONTAINER, preferences, { client, sleep: async () => undefined });
  const add = (queues: Map<CloudCall, (() => unknown)[]>) => (call: CloudCall, fault: () => unknown) => {
    queues.set(call, [...(queues.get(call) ?? []), fault]);
  };
  return {
    provider,
    faults: {
      before: add(before),
      after: add(after),
      clear: () => {
        before.clear();
        after.clear();
      },
    },
  };
}
