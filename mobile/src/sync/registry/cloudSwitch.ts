// Leaving a cloud for another: every attachment the library needs is held locally first, and (when
// asked) every local change reaches the cloud being left. Nothing in that cloud is written or deleted.
import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import { sha256Hex } from '@/storage';
import { SyncError } from '../errors';
import type { SyncSnapshot } from '../syncStatus';
import type { MobileSyncBackend } from './createMobileSyncBackend';

/** A switch refused because the library's changes cannot reach the cloud being left. */
export class LibrarySwitchBlockedError extends Error {
  override readonly name = 'LibrarySwitchBlockedError';
  constructor(readonly reason: 'offline' | 'unsynced-changes', i18n: I18n = sharedI18n) {
    super(i18n.t(reason === 'offline' ? 'appMessages.message200' : 'appMessages.message237'));
  }
}

/** A switch refused because some attachments exist only in the cloud being left, which is not connected. */
export class CloudSwitchNeedsSourceError extends Error {
  override readonly name = 'CloudSwitchNeedsSourceError';
  constructor(readonly providerName: string) {
    super('Source cloud attachments are not available locally');
  }
}

/** Runs `flush` (one pass that sends local changes); fails unless it ends idle. */
export async function flushBeforeLibrarySwitch(options: { online: boolean; flush: () => Promise<SyncSnapshot> }, i18n: I18n = sharedI18n): Promise<void> {
  if (!options.online) throw new LibrarySwitchBlockedError('offline', i18n);
  const result = await options.flush();
  if (result.status.kind !== 'idle') throw new LibrarySwitchBlockedError('unsynced-changes', i18n);
}

async function intactLocally(store: { getAttachmentContent(hash: string): Promise<{ bytes: Uint8Array } | undefined> }, hash: string): Promise<boolean> {
  const content = await store.getAttachmentContent(hash);
  return content !== undefined && (await sha256Hex(content.bytes)) === hash;
}

/** The attachments the library needs for a cloud switch whose bytes this device lacks or holds damaged. */
export async function attachmentsMissingForCloudSwitch(backend: Pick<MobileSyncBackend, 'getContentStore'>): Promise<string[]> {
  const store = await backend.getContentStore();
  const missing: string[] = [];
  for (const hash of await store.listAttachmentHashesForCloudSwitch()) if (!(await intactLocally(store, hash))) missing.push(hash);
  return missing;
}

/** Prepares leaving `backend`: attachments held locally, and with `flush` the last changes sent. */
export async function prepareCloudSwitch(backend: MobileSyncBackend, online: boolean, flush = true, i18n: I18n = sharedI18n): Promise<void> {
  await backend.controller.waitForIdle();
  const connected = backend.controller.getSnapshot().connection.kind === 'connected';
  if (flush && connected && !online) throw new LibrarySwitchBlockedError('offline', i18n);
  const store = await backend.getContentStore();
  const missing = await attachmentsMissingForCloudSwitch(backend);
  if (missing.length > 0 && connected) await backend.downloadAttachments(missing);
  for (const hash of missing) {
    if (await intactLocally(store, hash)) continue;
    if (!connected) throw new CloudSwitchNeedsSourceError(backend.displayName);
    throw new SyncError('corrupt-remote-data', 'A source cloud attachment is missing; the cloud switch was cancelled');
  }
  if (flush && connected) await flushBeforeLibrarySwitch({ online, flush: () => backend.controller.sync('local-change') }, i18n);
}
