// Reads a cloud's whole library into memory before anything local changes: every version of every
// record, and the bytes of every image the current versions refer to.
import { mapConcurrently } from '../mapConcurrently';
import type { AttachmentBlob, CloudProviderAdapter, RemoteChange } from '../providerContract';
import { remoteHeads } from '../reconcile';
import type { DriveSnapshot } from './importDriveSnapshot';

/** Progress of reading a snapshot, then of importing it. */
export type ImportProgress = { phase: 'records' } | { phase: 'attachments'; completed: number; total: number } | { phase: 'importing' };

const ATTACHMENT_CONCURRENCY = 3;

function attachmentIdsOf(payload: unknown): string[] {
  if (typeof payload !== 'object' || payload === null) return [];
  const fields = payload as Record<string, unknown>;
  const ids: string[] = [];
  if (typeof fields.coverAttachmentId === 'string') ids.push(fields.coverAttachmentId);
  if (Array.isArray(fields.imageAttachmentIds)) ids.push(...fields.imageAttachmentIds.filter((id): id is string => typeof id === 'string'));
  if (Array.isArray(fields.characters)) {
    for (const character of fields.characters) {
      const id = typeof character === 'object' && character !== null ? (character as Record<string, unknown>).illustrationAttachmentId : undefined;
      if (typeof id === 'string') ids.push(id);
    }
  }
  return ids;
}

/** The cloud's snapshot; an image that cannot be downloaded fails before anything local changes. */
export async function readDriveSnapshot(
  provider: Pick<CloudProviderAdapter, 'pull' | 'pullBlob'>,
  waitForIdle: () => Promise<void>,
  onProgress: (progress: ImportProgress) => void = () => {},
): Promise<DriveSnapshot> {
  onProgress({ phase: 'records' });
  await waitForIdle();
  const records: RemoteChange[] = [];
  const seen = new Set<string>();
  let cursor: string | undefined;
  for (;;) {
    const page = await provider.pull(cursor);
    records.push(...page.changes);
    if (page.hasMore !== true) {
      cursor = page.nextCursor ?? cursor;
      break;
    }
    if (page.nextCursor === undefined || seen.has(page.nextCursor)) throw new Error('Invalid drive cursor');
    seen.add(page.nextCursor);
    cursor = page.nextCursor;
  }
  const hashes = [...new Set(remoteHeads(records).flatMap(({ entity }) => attachmentIdsOf(entity.payload)))];
  let completed = 0;
  onProgress({ phase: 'attachments', completed, total: hashes.length });
  const blobs = await mapConcurrently(hashes, ATTACHMENT_CONCURRENCY, async (hash): Promise<AttachmentBlob> => {
    const blob = await provider.pullBlob(hash);
    if (blob === undefined) throw new Error('Drive image is missing; local library was not changed');
    completed += 1;
    onProgress({ phase: 'attachments', completed, total: hashes.length });
    return blob;
  });
  return { records, blobs, ...(cursor === undefined ? {} : { cursor }) };
}
