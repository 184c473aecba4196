// How a cloud's library and the local one come together on import: the "merge, prefer local" rules
// and the titles of a local library kept beside an imported one.
import type { RemoteChange, SyncEntity } from '../providerContract';
import { conflictIdSource, remoteHeads } from '../reconcile';
import { conflictCopy } from '../store/SqliteLocalSyncStore';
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
 * apply and the entities to leave pending for the next sync. An entity the cloud holds in competing
 * versions (devices that wrote it without seeing each other) keeps one under its id, the local one
 * where there is one, and every other live version that differs from it as a conflict copy, as a sync
 * pass would.
 */
export async function mergeLibraryLocally(
  local: readonly SyncEntity[],
  remote: readonly RemoteChange[],
  newChangeId: () => string,
  hash: (text: string) => Promise<string>,
): Promise<{ records: RemoteChange[]; pending: PendingMerge[] }> {
  const heads = new Map<string, RemoteChange[]>();
  for (const head of remoteHeads(remote)) heads.set(head.entity.entityId, [...(heads.get(head.entity.entityId) ?? []), head]);
  const localById = new Map(local.map((entity) => [entity.entityId, entity]));
  const pending: PendingMerge[] = [];
  const records: RemoteChange[] = [];
  const kept: SyncEntity[] = [];
  // The head each differing local version replaces: the first, as with a single head.
  const replaced = new Set<RemoteChange>();
  for (const [entityId, competing] of heads) {
    if (localById.has(entityId)) continue;
    records.push(competing[0]);
    kept.push(competing[0].entity);
  }
  for (const entity of local) {
    const competing = heads.get(entity.entityId) ?? [];
    const same = competing.find((head) => sameLibraryEntity(entity, head.entity));
    if (same !== undefined) {
      records.push(same);
    } else {
      const [base] = competing;
      if (base !== undefined) replaced.add(base);
      const revision = Math.max(entity.revision, ...competing.map((head) => head.entity.revision)) + 1;
      records.push({ entity: { ...entity, revision, changeId: newChangeId() }, providerVersion: base?.providerVersion ?? LOCAL_IMPORT_VERSION });
      pending.push({ id: entity.entityId, ...(base === undefined ? {} : { base: base.providerVersion }) });
    }
    kept.push(entity);
  }

  // The competing versions the kept ones do not hold become copies, each id the one a sync pass would give it.
  const ids = new Set(records.map((record) => record.entity.entityId));
  for (const entity of kept) {
    for (const head of heads.get(entity.entityId) ?? []) {
      if (replaced.has(head) || !isLive(head.entity) || sameLibraryEntity(entity, head.entity)) continue;
      const copyId = conflictIdSource.fromSeed(`${head.entity.entityId}:${head.entity.changeId}`);
      if (ids.has(copyId)) continue;
      ids.add(copyId);
      records.push({ entity: await conflictCopy(head.entity, copyId), providerVersion: LOCAL_IMPORT_VERSION });
      pending.push({ id: copyId });
    }
  }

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
      const head = heads.get(entity.entityId)?.[0];
      pending.push({ id: entity.entityId, ...(head === undefined ? {} : { base: head.providerVersion }) });
    }
  }
  return { records, pending };
}
