// A test fixture: the page's CloudKit client over the command server, recording what it sends and waits.
import type { CloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import { DesktopCloudKitClient } from './DesktopCloudKitClient';

/** A client of one device with the operations it sent, in order, and the waits it recorded instead of sleeping. */
export interface RecordingCloudKitClient {
  readonly client: DesktopCloudKitClient;
  readonly operations: string[];
  readonly waits: number[];
}

/** A client over the server calling as the window `window` (default "main"), in the desktop shell on a Mac. */
export function recordingCloudKitClient(server: CloudKitCommandServer, window?: string): RecordingCloudKitClient {
  const operations: string[] = [];
  const waits: number[] = [];
  const invoke = server.invoke(window);
  const client = new DesktopCloudKitClient({
    invoke: async (name, args) => {
      operations.push(String((args.request as { operation?: unknown }).operation));
      return invoke(name, args);
    },
    isNativeModuleAvailable: () => true,
    retry: { sleep: async (milliseconds) => void waits.push(milliseconds), warn: () => {} },
  });
  return { client, operations, waits };
}
