import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import type { MobileSyncController, SyncTrigger } from './MobileSyncController';
import { type SyncSnapshot, assertSuccessfulSync } from './syncStatus';

/** The controller operations a library synchronisation uses. */
export type SyncRepository = Pick<MobileSyncController, 'getSnapshot' | 'getContentRevision' | 'sync'>;

/** One library synchronisation as the screens and the scheduler ask for it. */
export interface SynchronizeLibraryRequest {
  readonly repository: SyncRepository;
  readonly providerName: string;
  readonly trigger: SyncTrigger;
  /** Called when the pass changed local content, whether or not it succeeded. */
  readonly onContentChanged?: () => void;
}

/**
 * Runs a sync on a connected controller and answers its snapshot; a status other than a success fails
 * with the `SyncError` the screens show. A disconnected controller fails with the connect-first text.
 */
export async function synchronizeLibrary(request: SynchronizeLibraryRequest, i18n: I18n = sharedI18n): Promise<SyncSnapshot> {
  const { repository, providerName } = request;
  if (repository.getSnapshot().connection.kind !== 'connected') {
    throw new Error(i18n.t('errors.sync.connectFirst', { provider: providerName }));
  }
  const before = repository.getContentRevision();
  try {
    const snapshot = await repository.sync(request.trigger);
    assertSuccessfulSync(snapshot, providerName, i18n);
    return snapshot;
  } finally {
    if (repository.getContentRevision() !== before) request.onContentChanged?.();
  }
}
