import type { MobileSyncBackend } from './createMobileSyncBackend';

/**
 * Start-up of the active backend for a stored library: expired trash is purged as of now whenever a local
 * library identity exists (a library that syncs nowhere expires its trash too), and the controller reads
 * its connection when the backend is available.
 */
export async function initializeStoredLibraryBackend(
  backend: Pick<MobileSyncBackend, 'availability' | 'getContentStore' | 'controller'>,
  getStoredIdentity: () => Promise<unknown>,
  now: () => Date = () => new Date(),
): Promise<void> {
  if (!(await getStoredIdentity())) return;
  await (await backend.getContentStore()).purgeExpiredTrash(now().toISOString());
  if (backend.availability.available) await backend.controller.initialize();
}
