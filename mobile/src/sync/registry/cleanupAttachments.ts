// Removing staged images nothing needs any longer, in the cloud and locally. Blobs are shared by content
// hash, so a blob is removed only when no record refers to it: references are checked first, and where
// they cannot be checked the blob is left in place.
import type { DatabaseHandle } from '@/database';
import { SyncError } from '../errors';
import type { RemoteWriteLease } from '../MobileSyncController';
import type { NormalizedCloudProvider } from '../normalizeCloudProviderAdapter';
import type { SyncContentStore } from './syncContentStore';

/** How long a staged image is kept after it was discarded or uploaded. */
export const ATTACHMENT_CLEANUP_GRACE_MS = 86_400_000;

/** The waits before the second and third try of a cloud request that failed in a way that can heal. */
export const ATTACHMENT_CLEANUP_RETRY_DELAYS_MS: readonly number[] = [500, 2000];

/** What the clean-up works with. */
export interface AttachmentCleanupSources {
  readonly contentStore: () => Promise<Pick<SyncContentStore, 'listAttachmentCleanupCandidates' | 'deleteStagedAttachment' | 'getAttachmentContent'>>;
  /** True when any other record, in any replica and trashed or not, still names the hash. */
  readonly isReferencedElsewhere: (contentHash: string) => Promise<boolean>;
  readonly provider: Pick<NormalizedCloudProvider, 'readCurrent' | 'deleteBlob' | 'pushBlob'>;
  /** Keeps the cloud check and delete from interleaving with another device's pass. */
  readonly withRemoteWriteLease?: RemoteWriteLease;
  readonly sleep?: (milliseconds: number) => Promise<void>;
}

const REFERENCED_STAGED_ATTACHMENT = 'A referenced attachment cannot be deleted from staging';
const HEALING_CODES: ReadonlySet<string> = new Set(['network-unavailable', 'rate-limited', 'provider-unavailable']);
const defaultSleep = (milliseconds: number) => new Promise<void>((resolve) => setTimeout(resolve, milliseconds));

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

// Runs a cloud request, trying again after the delays while it fails in a way that can heal.
async function withRetries<T>(sources: AttachmentCleanupSources, request: () => Promise<T>): Promise<T> {
  const sleep = sources.sleep ?? defaultSleep;
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await request();
    } catch (error) {
      const heals = error instanceof SyncError && HEALING_CODES.has(error.code);
      if (!heals || attempt >= ATTACHMENT_CLEANUP_RETRY_DELAYS_MS.length) throw error;
      await sleep((error as SyncError).retryAfterMs ?? ATTACHMENT_CLEANUP_RETRY_DELAYS_MS[attempt]);
    }
  }
}

// The cloud copy goes only when the cloud holds no manifest for it: this device never acknowledged its
// own, so a manifest there was written by another device whose records use the same bytes. Without a
// way to read the cloud's manifest the blob stays. Answers whether the cloud copy was deleted.
async function deleteUnreferencedRemoteCopy(sources: AttachmentCleanupSources, contentHash: string): Promise<boolean> {
  const { provider } = sources;
  if (provider.readCurrent === undefined) return false;
  const check = async () => {
    if ((await provider.readCurrent!(contentHash)) !== undefined) return false;
    await provider.deleteBlob(contentHash);
    return true;
  };
  return sources.withRemoteWriteLease === undefined ? check() : sources.withRemoteWriteLease([contentHash], check);
}

/**
 * Deletes the staged images that were discarded or uploaded at least a day before `time` and that
 * nothing refers to: the cloud copy of an uploaded one first (a failure that can heal is tried again),
 * then the local copy, so an image whose cloud copy could not go stays a candidate for the next run.
 * A reference that arrives meanwhile keeps the image, and puts back a cloud copy already deleted. Answers
 * how many were removed; when some cloud copy could not be deleted, fails with that failure after the
 * other candidates were handled.
 */
export async function cleanupAttachments(sources: AttachmentCleanupSources, time: number = Date.now()): Promise<number> {
  const store = await sources.contentStore();
  const cutoff = new Date(time - ATTACHMENT_CLEANUP_GRACE_MS).toISOString();
  let handled = 0;
  let failure: { error: unknown } | undefined;
  for (const candidate of await store.listAttachmentCleanupCandidates(cutoff)) {
    const { contentHash } = candidate;
    if (await sources.isReferencedElsewhere(contentHash)) continue;
    let remoteDeleted = false;
    if (candidate.remoteUploaded) {
      try {
        remoteDeleted = await withRetries(sources, () => deleteUnreferencedRemoteCopy(sources, contentHash));
      } catch (error) {
        failure ??= { error };
        continue;
      }
    }
    try {
      await store.deleteStagedAttachment(contentHash);
    } catch (error) {
      if (!(error instanceof Error && error.message === REFERENCED_STAGED_ATTACHMENT)) throw error;
      if (remoteDeleted) await restoreRemoteCopy(sources, store, contentHash);
      continue;
    }
    handled += 1;
  }
  if (failure !== undefined) throw failure.error;
  return handled;
}

// A reference arrived between the cloud delete and the local one: this replica counts the bytes as
// uploaded, so they go up again now.
async function restoreRemoteCopy(
  sources: AttachmentCleanupSources,
  store: Pick<SyncContentStore, 'getAttachmentContent'>,
  contentHash: string,
): Promise<void> {
  const content = await store.getAttachmentContent(contentHash);
  if (content === undefined) return;
  const { bytes, mimeType } = content;
  await withRetries(sources, () => sources.provider.pushBlob({ contentHash, mimeType, byteSize: bytes.length, bytes }));
}
