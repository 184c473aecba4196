import { assertSuccessfulSync } from '@/sync/syncStatus';
import type { BackendAvailability, SyncBackendKind } from '@/sync/registry/backendDescriptor';
import type { ConnectOptions, SyncContextValue } from '@/sync/context/syncContextTypes';

const UNAVAILABLE_KEYS: Record<string, string> = {
  'unsupported-platform': 'my.providerUnavailable.unsupportedPlatform',
  'missing-configuration': 'my.providerUnavailable.missingConfiguration',
};

/** The description of a provider option of the sync panel. */
export function cloudProviderDescriptionKey(icon: SyncBackendKind, availability: BackendAvailability, connected: boolean, selected: boolean): string {
  if (!availability.available) return UNAVAILABLE_KEYS[availability.reason] ?? 'my.providerUnavailable.nativeModuleUnavailable';
  if (connected && !selected) return 'my.providerUnavailable.disconnectToSwitch';
  return icon === 'google-drive' ? 'my.googleSyncDescription' : 'my.icloudSyncDescription';
}

type CloudSync = Pick<SyncContextValue, 'connection' | 'status' | 'connect' | 'syncNow' | 'providerName'>;

/** Whether the library is connected to a cloud that still holds it (no account mismatch). */
export function isSyncable(sync: Pick<SyncContextValue, 'connection' | 'status'>): boolean {
  if (sync.connection.kind !== 'connected') return false;
  const { status } = sync;
  return !((status.kind === 'failed' || status.kind === 'action-required') && 'code' in status && status.code === 'account-mismatch');
}

/**
 * The main button of the sync panel: "Sync now" on a connected library, "Connect" otherwise. Running it
 * syncs at once when nothing else is asked; else it connects first and syncs once the connection completed.
 * Answers "cancelled" when the connection did not complete.
 */
export function createCloudConnectionUseCase(sync: CloudSync) {
  const syncable = isSyncable(sync);
  return {
    labelKey: syncable ? 'my.syncNow' : 'my.connect',
    async connectAndSync(options: ConnectOptions = {}): Promise<'synced' | 'cancelled'> {
      const special = options.provider !== undefined || options.importExistingLibrary === true || options.attachEmptyCloud === true;
      if (!syncable || special) {
        if (!(await sync.connect(options))) return 'cancelled';
      }
      // A pass that ended failed is reported, never shown as synced.
      assertSuccessfulSync(await sync.syncNow(), sync.providerName);
      return 'synced';
    },
  };
}
