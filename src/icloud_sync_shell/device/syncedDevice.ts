import { SqliteContentStore } from '@/content';
import { type DatabaseHandle, getSyncDatabase } from '@/database';
import { invoke } from '@/shell';
import { preferencesStorage } from '@/storage';
import { normalizeCloudProviderAdapter } from '@/sync/normalizeCloudProviderAdapter';
import { ICloudSyncProvider } from '@/sync/providers/icloud';
import { conflictIdSource } from '@/sync/reconcile';
import { iCloudContainerIdentifier } from '@/api/appConfiguration';
import { SqliteLocalSyncStore } from '@/sync/store';
import { type SyncOnceResult, createSyncOnce } from '@/sync/syncOnce';

// One program's side of a two-program sync: the app's own database in the profile, its content and sync
// record stores, and the iCloud provider over the shell's `cloudkit_request` command.

/** The library both programs keep (binding a second device to a library is the connect flow's job). */
export const SHARED_REPLICA = 'library:5a0c8f52-7d1e-4b6a-9c3f-2e4d6b8a1c07';

/** What the test asked this start of the program to do. */
export interface DeviceStep {
  readonly step: string;
  readonly device: string;
}

/** A program's stores and provider. */
export interface SyncedDevice {
  readonly database: DatabaseHandle;
  readonly content: SqliteContentStore;
  readonly store: SqliteLocalSyncStore;
  readonly provider: ICloudSyncProvider;
  /** One sync pass, attachment bytes included. */
  sync(): Promise<SyncOnceResult>;
}

/** Opens the profile's database and stores, writing as device `device`. */
export async function openSyncedDevice(device: string): Promise<SyncedDevice> {
  const database = await getSyncDatabase();
  const store = new SqliteLocalSyncStore(database, SHARED_REPLICA);
  const provider = new ICloudSyncProvider(iCloudContainerIdentifier(), preferencesStorage);
  const wrapped = normalizeCloudProviderAdapter(provider);
  const sync = createSyncOnce({ store, provider: wrapped, ids: conflictIdSource, blobs: { local: store, provider: wrapped }, mode: 'synchronize' });
  return { database, content: new SqliteContentStore(database, SHARED_REPLICA, device), store, provider, sync };
}

/** Asks the program which step to run, runs it and hands back what it found (or the failure). */
export function runDeviceStep(steps: Record<string, (step: DeviceStep) => Promise<unknown>>): void {
  const run = async () => {
    const step = await invoke<DeviceStep>('test_icloud_sync_step');
    const action = steps[step.step];
    if (!action) throw new Error(`Unknown step ${step.step}`);
    return action(step);
  };
  run().then(
    (results) => invoke('test_icloud_sync_done', { results }),
    (failure: unknown) => invoke('test_icloud_sync_done', {
      results: { error: failure instanceof Error ? `${failure.name}: ${failure.message}\n${failure.stack ?? ''}` : String(failure) },
    }),
  ).finally(() => {
    document.getElementById('status')!.textContent = 'done';
  });
}
