// Removing staged images nothing needs any longer, locally and in the cloud. Blobs are shared by content
// hash, so a blob is removed only when no record refers to it: references are checked first, and where
// they cannot be checked the blob is left in place.
import type { DatabaseHandle } from '@/database';
import type { RemoteWriteLease } from '../MobileSyncController';
import type { NormalizedCloudProvider } from '../normalizeCloudProviderAdapter';
import type { SyncContentStore } from './syncContentStore';

/** How long a staged image is kept after it was discarded or uploaded. */
export const ATTACHMENT_CLEANUP_GRACE_MS = 86_400_000;

/** What the clean-up works with. */
export interface AttachmentCleanupSources {
  readonly contentStore: () => Promise<Pick<SyncContentStore, 'listAttachmentCleanupCandidates' | 'deleteStagedAttachment'>>;
  /** True when any other record, in any replica and trashed or not, still names the hash. */
  readonly isReferencedElsewhere: (contentHash: string) => Promise<boolean>;
  readonly provider: Pick<NormalizedCloudProvider, 'readCurrent' | 'deleteBlob'>;
  /** Keeps the cloud check and delete from interleaving with another device's pass. */
  readonly withRemoteWriteLease?: RemoteWriteLease;
}

/**
 * True when a record other than the image's own manifest names the hash: its payload carries the hash
 * text (a trashed book's cover, a trashed document's images, a snapshot, a conflict copy), or a book row
 * has it as cover. A false match only keeps a blob.
 */
export async function isAttachmentReferencedElsewhere(database: DatabaseHandle, contentHash: string): Promise<boolean> {
  const row = await database.getFirstAsync(
    `SELECT 1 AS found WHERE EXISTS (SELECT 1 FROM sync_records WHERE entity_id <> ? AND payload_json IS NOT NULL AND instr(payload_json, ?) > 0)
       OR EXISTS (SELECT 1 FROM books WHERE cover_attachment_id = ?)`,
    [contentHash, contentHash, contentHash],
  );
  return row !== undefined;
}

// The cloud copy goes only when the cloud holds no manifest for it: this device never acknowledged its
// own, so a manifest there was written by another device whose records use the same bytes. Without a
// way to read the cloud's manifest the blob stays.
async function deleteUnreferencedRemoteCopy(sources: AttachmentCleanupSources, contentHash: string): Promise<void> {
  const { provider } = sources;
  if (provider.readCurrent === undefined) return;
  const check = async () => {
    if ((await provider.readCurrent!(contentHash)) !== undefined) return;
    await provider.deleteBlob(contentHash);
  };
  if (sources.withRemoteWriteLease === undefined) await check();
  else await sources.withRemoteWriteLease([contentHash], check);
}

/**
 * Deletes the staged images that were discarded or uploaded at least a day before `time` and that
 * nothing refers to: the local copy first (the store checks local references in its transaction), then
 * the cloud copy of an uploaded one. Answers how many were removed.
 */
export async function cleanupAttachments(sources: AttachmentCleanupSources, time: number = Date.now()): Promise<number> {
  const store = await sources.contentStore();
  const cutoff = new Date(time - ATTACHMENT_CLEANUP_GRACE_MS).toISOString();
  let handled = 0;
  for (const candidate of await store.listAttachmentCleanupCandidates(cutoff)) {
    if (await sources.isReferencedElsewhere(candidate.contentHash)) continue;
    try {
      await store.deleteStagedAttachment(candidate.contentHash);
    } catch (error) {
      // A reference that arrived since the listing keeps the image.
      if (error instanceof Error && error.message === 'A referenced attachment cannot be deleted from staging') continue;
      throw error;
    }
    if (candidate.remoteUploaded) await deleteUnreferencedRemoteCopy(sources, candidate.contentHash);
    handled += 1;
  }
  return handled;
}
