// How a cloud's library and the local one come together on import: the "merge, prefer local" rules
// and the titles of a local library kept beside an imported one.
import type { RemoteChange, SyncEntity } from '../providerContract';
import { remoteHeads } from '../reconcile';
import { SYNC_KINDS } from '../store/syncEntity';

/** Provider version of local entities an import re-applies without a cloud counterpart. */
export const LOCAL_IMPORT_VERSION = 'local-import';

/** An entity the merge leaves pending, over the cloud version it was made against. */
export interface PendingMerge {
  readonly id: string;
  readonly base?: string;
}

const isLive = (entity: SyncEntity) => entity.deletedAt === undefined;
const payloadOf = (entity: SyncEntity): Record<string, unknown> =>
  (typeof entity.payload === 'object' && entity.payload !== null ? entity.payload : {}) as Record<string, unknown>;

/** How many live books and documents the cloud's heads hold. */
export function driveContentCount(records: readonly RemoteChange[]): number {
  return remoteHeads(records).filter(({ entity }) => isLive(entity) && (entity.entityType === SYNC_KINDS.book || entity.entityType === SYNC_KINDS.document)).length;
}

/** `title`, or the first of "title (1)", "title (2)", ... not yet used; the answer is added to `used`. */
export function uniqueImportedTitle(title: string, used: Set<string>): string {
  let candidate = title;
  for (let n = 1; used.has(candidate); n += 1) candidate = `${title} (${n})`;
  used.add(candidate);
  return candidate;
}

/** True when both are the same content of the same kind, deleted alike. */
export function sameLibraryEntity(local: SyncEntity, remote: SyncEntity): boolean {
  return local.entityType === remote.entityType && local.contentHash === remote.contentHash && (local.deletedAt ?? null) === (remote.deletedAt ?? null);
}

/**
 * Merges the local entities into the cloud's heads, local winning where they differ: the records to
 * apply and the entities to leave pending for the next sync.
 */
export async function mergeLibraryLocally(
  local: readonly SyncEntity[],
  remote: readonly RemoteChange[],
  newChangeId: () => string,
  hash: (text: string) => Promise<string>,
): Promise<{ records: RemoteChange[]; pending: PendingMerge[] }> {
  const heads = new Map(remoteHeads(remote).map((change) => [change.entity.entityId, change]));
  const localIds = new Set(local.map((entity) => entity.entityId));
  const pending: PendingMerge[] = [];
  const localResults: RemoteChange[] = [];
  for (const entity of local) {
    const head = heads.get(entity.entityId);
    if (head !== undefined && sameLibraryEntity(entity, head.entity)) {
      localResults.push(head);
      continue;
    }
    const revision = Math.max(entity.revision, head?.entity.revision ?? 0) + 1;
    localResults.push({ entity: { ...entity, revision, changeId: newChangeId() }, providerVersion: head?.providerVersion ?? LOCAL_IMPORT_VERSION });
    pending.push({ id: entity.entityId, ...(head === undefined ? {} : { base: head.providerVersion }) });
  }
  const records = [...[...heads.values()].filter((head) => !localIds.has(head.entity.entityId)), ...localResults];

  // A book deleted here takes its documents with it, also those the cloud still holds live.
  const deletedBooks = new Map(local.filter((entity) => entity.entityType === SYNC_KINDS.book && !isLive(entity)).map((book) => [book.entityId, book.deletedAt!]));
  for (const [index, record] of records.entries()) {
    const { entity } = record;
    const bookId = payloadOf(entity).bookId;
    if (entity.entityType !== SYNC_KINDS.document || !isLive(entity) || typeof bookId !== 'string' || !deletedBooks.has(bookId)) continue;
    const deletedAt = deletedBooks.get(bookId)!;
    const contentHash = await hash(JSON.stringify({ payload: entity.payload, deletedAt }));
    records[index] = { ...record, entity: { ...entity, deletedAt, revision: entity.revision + 1, changeId: newChangeId(), contentHash } };
    if (!pending.some((item) => item.id === entity.entityId)) {
      const head = heads.get(entity.entityId);
      pending.push({ id: entity.entityId, ...(head === undefined ? {} : { base: head.providerVersion }) });
    }
  }
  return { records, pending };
}
