import type { MobileSyncBackend } from './createMobileSyncBackend';

/**
 * Start-up of the active backend for a stored library: the controller reads its connection when the backend is
 * available, and expired trash is purged as of then whenever a local library identity exists (a library that
 * syncs nowhere expires its trash too), once `upkeep` lets the launch's writes run.
 */
export async function initializeStoredLibraryBackend(
  backend: Pick<MobileSyncBackend, 'availability' | 'getContentStore' | 'controller'>,
  getStoredIdentity: () => Promise<unknown>,
  now: () => Date = () => new Date(),
  upkeep: () => Promise<void> = () => Promise.resolve(),
): Promise<void> {
  if (!(await getStoredIdentity())) return;
  if (backend.availability.available) await backend.controller.initialize();
  await upkeep();
  await (await backend.getContentStore()).purgeExpiredTrash(now().toISOString());
}
