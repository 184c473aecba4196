// Deciding what happens to one entity met by a sync pass. Pure: the pass carries the decision out.
import type { RemoteChange, StoredSyncRecord, SyncEntity } from './providerContract';

/** What the sync pass does with one entity. */
export type ReconcileDecision =
  | { readonly kind: 'noop' }
  | { readonly kind: 'apply-remote'; readonly remote: RemoteChange }
  | { readonly kind: 'push-local'; readonly local: SyncEntity; readonly expectedProviderVersion?: string }
  | { readonly kind: 'acknowledge-identical'; readonly entityId: string; readonly changeId: string; readonly providerVersion: string }
  | {
      readonly kind: 'preserve-conflict';
      readonly canonical: SyncEntity;
      readonly canonicalSource: 'local' | 'remote';
      readonly conflict: SyncEntity;
      readonly conflictSeed: string;
      readonly providerVersion: string;
    };

/** Turns a conflict seed into the entity id of its conflict copy. */
export interface ConflictIdSource {
  fromSeed(seed: string): string;
}

/**
 * The id source every backend uses: "conflict:" and the seed as a URI component, so one conflict gives
 * the same copy id on every device.
 */
export const conflictIdSource: ConflictIdSource = {
  fromSeed: (seed) => `conflict:${encodeURIComponent(seed)}`,
};

/**
 * The remote versions that compete in a page: per entity (in order of first appearance), the tips of
 * its version chains, or its last version when none names a base. Repeated provider versions count once.
 */
export function remoteHeads(changes: readonly RemoteChange[]): RemoteChange[] {
  const groups = new Map<string, RemoteChange[]>();
  for (const change of changes) {
    const group = groups.get(change.entity.entityId);
    if (group === undefined) groups.set(change.entity.entityId, [change]);
    else if (!group.some((other) => other.providerVersion === change.providerVersion)) group.push(change);
  }
  const heads: RemoteChange[] = [];
  for (const group of groups.values()) {
    const bases = new Set(group.flatMap((change) => (change.baseProviderVersion === undefined ? [] : [change.baseProviderVersion])));
    if (bases.size === 0) heads.push(group[group.length - 1]);
    else heads.push(...group.filter((change) => !bases.has(change.providerVersion)));
  }
  return heads;
}

/**
 * The head to reconcile against a settled local record: when the head's chain of bases within the page
 * reaches the version this device last acknowledged, the head counts as written over that version.
 */
export function rebaseOnAcknowledgedChain(
  local: StoredSyncRecord | undefined,
  head: RemoteChange,
  page: readonly RemoteChange[],
): RemoteChange {
  const acknowledged = local?.acknowledgedProviderVersion;
  if (local === undefined || local.pending || acknowledged === undefined) return head;
  const byVersion = new Map(page.map((change) => [change.providerVersion, change]));
  const visited = new Set<string>();
  for (let version = head.baseProviderVersion; version !== undefined && !visited.has(version); ) {
    if (version === acknowledged) return { ...head, baseProviderVersion: acknowledged };
    visited.add(version);
    version = byVersion.get(version)?.baseProviderVersion;
  }
  return head;
}

/** The local record with its provider versions in the provider's canonical form. */
export function normalizedRecord(
  record: StoredSyncRecord | undefined,
  normalize: ((providerVersion: string) => string) | undefined,
): StoredSyncRecord | undefined {
  if (record === undefined || normalize === undefined) return record;
  const { baseProviderVersion: base, acknowledgedProviderVersion: acknowledged } = record;
  return {
    ...record,
    ...(base !== undefined ? { baseProviderVersion: normalize(base) } : {}),
    ...(acknowledged !== undefined ? { acknowledgedProviderVersion: normalize(acknowledged) } : {}),
  };
}

const sameContent = (a: SyncEntity, b: SyncEntity) =>
  a.contentHash === b.contentHash && (a.deletedAt === undefined) === (b.deletedAt === undefined);

// Which side keeps the entity id: the newer schema, else the tombstone, else the greater change id
// (a tie keeps the local side).
function localIsCanonical(local: SyncEntity, remote: SyncEntity): boolean {
  if (local.schemaVersion !== remote.schemaVersion) return local.schemaVersion > remote.schemaVersion;
  const localDeleted = local.deletedAt !== undefined;
  if (localDeleted !== (remote.deletedAt !== undefined)) return localDeleted;
  return local.changeId.localeCompare(remote.changeId) >= 0;
}

function preserveConflict(local: SyncEntity, remote: RemoteChange): ReconcileDecision {
  const keepLocal = localIsCanonical(local, remote.entity);
  const canonical = keepLocal ? local : remote.entity;
  const conflict = keepLocal ? remote.entity : local;
  return {
    kind: 'preserve-conflict',
    canonical,
    canonicalSource: keepLocal ? 'local' : 'remote',
    conflict,
    conflictSeed: `${conflict.entityId}:${conflict.changeId}`,
    providerVersion: remote.providerVersion,
  };
}

function pushLocal(local: SyncEntity, expectedProviderVersion: string | undefined): ReconcileDecision {
  return expectedProviderVersion === undefined
    ? { kind: 'push-local', local }
    : { kind: 'push-local', local, expectedProviderVersion };
}

function reconcileSettled(local: StoredSyncRecord, remote: RemoteChange): ReconcileDecision {
  const mine = local.entity;
  const theirs = remote.entity;
  if (local.acknowledgedProviderVersion === remote.providerVersion) return { kind: 'noop' };
  if (sameContent(mine, theirs)) {
    const continues = remote.baseProviderVersion === local.acknowledgedProviderVersion || mine.changeId === theirs.changeId;
    return continues ? { kind: 'apply-remote', remote } : { kind: 'noop' };
  }
  if (mine.deviceId === theirs.deviceId && theirs.revision > mine.revision) return { kind: 'apply-remote', remote };
  const divergent = remote.baseProviderVersion !== undefined
    && local.acknowledgedProviderVersion !== undefined
    && remote.baseProviderVersion !== local.acknowledgedProviderVersion;
  if (divergent || mine.schemaVersion > theirs.schemaVersion) return preserveConflict(mine, remote);
  return { kind: 'apply-remote', remote };
}

/** Decides one entity from its local record and its remote head; the first matching rule wins. */
export function reconcile(local: StoredSyncRecord | undefined, remote: RemoteChange | undefined): ReconcileDecision {
  if (local === undefined) return remote === undefined ? { kind: 'noop' } : { kind: 'apply-remote', remote };
  if (remote === undefined) return local.pending ? pushLocal(local.entity, local.baseProviderVersion) : { kind: 'noop' };
  const mine = local.entity;
  if (mine.deviceId === remote.entity.deviceId && mine.revision > remote.entity.revision) {
    return local.pending ? pushLocal(mine, remote.providerVersion) : { kind: 'noop' };
  }
  if (!local.pending) return reconcileSettled(local, remote);
  if (sameContent(mine, remote.entity)) {
    return { kind: 'acknowledge-identical', entityId: mine.entityId, changeId: mine.changeId, providerVersion: remote.providerVersion };
  }
  if (local.baseProviderVersion === remote.providerVersion) return pushLocal(mine, remote.providerVersion);
  return preserveConflict(mine, remote);
}
