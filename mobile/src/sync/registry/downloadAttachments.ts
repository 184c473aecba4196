// Fetching the bytes of chosen images from the connected cloud into the content store, with the
// manifest fetched first where this device has none.
import { assertAttachment } from '@/records';
import { sha256Hex } from '@/storage';
import { downloadBlobsOnDemand } from '../downloadBlobsOnDemand';
import { SyncError } from '../errors';
import type { NormalizedCloudProvider } from '../normalizeCloudProviderAdapter';
import { type AttachmentBlob, type RemoteChange, type StoredSyncRecord, isDeleted } from '../providerContract';
import { SYNC_KINDS } from '../store/syncEntity';
import type { SyncContentStore } from './syncContentStore';

/** How many downloads run at once. */
export const ATTACHMENT_DOWNLOAD_CONCURRENCY = 3;

/** What an attachment download works with. */
export interface AttachmentDownloadSources {
  readonly displayName: string;
  readonly provider: Pick<NormalizedCloudProvider, 'getConnectionStatus' | 'readCurrent' | 'pullBlob'>;
  readonly contentStore: () => Promise<Pick<SyncContentStore, 'getAttachmentContent' | 'saveAttachment'>>;
  readonly syncStore: () => Promise<{
    get(entityId: string): Promise<StoredSyncRecord | undefined>;
    applyRemote(change: RemoteChange, expectation?: { readonly changeId: string | null }): Promise<void>;
    applyRemoteBlob(blob: AttachmentBlob): Promise<void>;
  }>;
}

const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);

async function assertIntact(blob: AttachmentBlob): Promise<void> {
  try {
    assertAttachment({ id: blob.contentHash, contentHash: blob.contentHash, mimeType: blob.mimeType, byteSize: blob.byteSize, createdAt: 'now' });
  } catch {
    throw corrupt('Downloaded attachment failed integrity validation');
  }
  if (blob.byteSize !== blob.bytes.length || (await sha256Hex(blob.bytes)) !== blob.contentHash) {
    throw corrupt('Downloaded attachment failed integrity validation');
  }
}

/**
 * Downloads the bytes of the hashes that are missing or damaged locally and answers how many were
 * stored. The provider must be connected. A damaged local copy the cloud cannot replace fails the
 * download; a hash the cloud lacks otherwise stays missing.
 */
export async function downloadAttachments(sources: AttachmentDownloadSources, hashes: readonly string[]): Promise<number> {
  const { provider } = sources;
  if ((await provider.getConnectionStatus()).kind !== 'connected') {
    throw new Error(`${sources.displayName} must be connected before downloading attachments`);
  }
  const [content, sync] = await Promise.all([sources.contentStore(), sources.syncStore()]);
  const requested = new Set(hashes);
  const lackingManifest = new Set<string>();
  const damaged = new Set<string>();

  const isPresent = async (hash: string) => {
    const stored = await content.getAttachmentContent(hash);
    if (stored !== undefined) {
      if ((await sha256Hex(stored.bytes)) === hash) return true;
      damaged.add(hash);
      return false;
    }
    if (provider.readCurrent !== undefined && (await sync.get(hash)) === undefined) {
      const current = await provider.readCurrent(hash);
      const entity = current?.entity;
      if (entity !== undefined && !isDeleted(entity) && entity.entityType === SYNC_KINDS.attachment && entity.entityId === hash) {
        await sync.applyRemote(current!, { changeId: null });
      }
    }
    if ((await sync.get(hash)) === undefined) lackingManifest.add(hash);
    return false;
  };

  const sink = {
    async applyRemoteBlob(blob: AttachmentBlob) {
      if (!requested.has(blob.contentHash)) throw corrupt('Downloaded attachment does not match the request');
      if (lackingManifest.has(blob.contentHash)) {
        await assertIntact(blob);
        await content.saveAttachment(blob.bytes, blob.mimeType);
      }
      await sync.applyRemoteBlob(blob);
    },
  };

  const stored = await downloadBlobsOnDemand(hashes, isPresent, sink, provider, ATTACHMENT_DOWNLOAD_CONCURRENCY);
  for (const hash of damaged) {
    const repaired = await content.getAttachmentContent(hash);
    if (repaired === undefined || (await sha256Hex(repaired.bytes)) !== hash) {
      throw corrupt('The original image is unavailable on this drive; reconnect its source drive to repair the local cache');
    }
  }
  return stored;
}
