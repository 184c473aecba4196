// Deciding what happens to one entity met by a sync pass. Pure: the pass carries the decision out.
import type { RemoteAncestor, RemoteChange, StoredSyncRecord, SyncEntity } from './providerContract';

/** What the sync pass does with one entity. */
export type ReconcileDecision =
  | { readonly kind: 'noop' }
  | { readonly kind: 'apply-remote'; readonly remote: RemoteChange }
  | { readonly kind: 'push-local'; readonly local: SyncEntity; readonly expectedProviderVersion?: string }
  | {
      readonly kind: 'acknowledge-identical';
      readonly entityId: string;
      readonly changeId: string;
      readonly providerVersion: string;
      /** The remote version of the same content, which the local record takes on. */
      readonly remote: RemoteChange;
    }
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

/**
 * The head with the versions of its chain within the page added to its ancestors: a cloud that keeps every
 * version hands a version out beside the versions it was written over.
 */
export function withPageAncestors(head: RemoteChange, page: readonly RemoteChange[]): RemoteChange {
  const byVersion = new Map(page.map((change) => [change.providerVersion, change]));
  const found: RemoteAncestor[] = [];
  const visited = new Set<string>([head.providerVersion]);
  for (let version = head.baseProviderVersion; version !== undefined && !visited.has(version); ) {
    visited.add(version);
    const base = byVersion.get(version);
    if (base === undefined) break;
    found.push({ changeId: base.entity.changeId, contentHash: base.entity.contentHash, providerVersion: version }, ...(base.ancestors ?? []));
    version = base.baseProviderVersion;
  }
  return found.length === 0 ? head : { ...head, ancestors: [...found, ...(head.ancestors ?? [])] };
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

// What a writer wrote of a version: its payload without the editor draft (whose revision and times differ
// between two devices that wrote the same text) and without the mark of a book the recovery brought back.
function visiblePayload(entity: SyncEntity): unknown {
  const { payload } = entity;
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return payload;
  const { editorV2: _draft, recoveredFromBookId: _recovered, ...visible } = payload as Record<string, unknown>;
  return visible;
}

const samePayload = (a: SyncEntity, b: SyncEntity) => JSON.stringify(visiblePayload(a)) === JSON.stringify(visiblePayload(b));

// Two deletions of one version: trashing the same text twice is one result, whenever each happened.
const sameDeletion = (a: SyncEntity, b: SyncEntity) => a.deletedAt !== undefined && b.deletedAt !== undefined && samePayload(a, b);

// The remote version already contains the local one: it was written over the local change, or over a
// version with the local content, so taking it loses nothing of the local side.
const containsLocal = (local: SyncEntity, remote: RemoteChange) =>
  (remote.ancestors ?? []).some((ancestor) => ancestor.changeId === local.changeId || ancestor.contentHash === local.contentHash);

/** The device id prefix of a book brought back because a live document was found under it. */
export const RECOVERED_BOOK_DEVICE_PREFIX = 'recovery:';

const recovered = (entity: SyncEntity) => entity.deviceId.startsWith(RECOVERED_BOOK_DEVICE_PREFIX);

// Which side keeps the entity id: the newer schema, else the tombstone, else a version a writer made over
// a book brought back by the recovery, else the greater change id (a tie keeps the local side).
function localIsCanonical(local: SyncEntity, remote: SyncEntity): boolean {
  if (local.schemaVersion !== remote.schemaVersion) return local.schemaVersion > remote.schemaVersion;
  const localDeleted = local.deletedAt !== undefined;
  if (localDeleted !== (remote.deletedAt !== undefined)) return localDeleted;
  if (recovered(local) !== recovered(remote)) return recovered(remote);
  return local.changeId.localeCompare(remote.changeId) >= 0;
}

// A version with no text of its own: a live one that shows what the winning version shows (two devices that
// restored, recovered or wrote the same text), or that only repeats the text of the deletion it lost to
// (that text is in the trash).
function needsNoCopy(canonical: SyncEntity, conflict: SyncEntity): boolean {
  return conflict.deletedAt === undefined && samePayload(canonical, conflict);
}

// Keeps both versions, the losing one as a copy, unless the losing one has no text of its own: then the
// canonical version simply wins (a settled local one has nothing to push, and takes the cloud's).
function preserveConflict(record: StoredSyncRecord, remote: RemoteChange): ReconcileDecision {
  const local = record.entity;
  const keepLocal = localIsCanonical(local, remote.entity);
  const canonical = keepLocal ? local : remote.entity;
  const conflict = keepLocal ? remote.entity : local;
  if (needsNoCopy(canonical, conflict)) {
    return keepLocal && record.pending ? pushLocal(local, remote.providerVersion) : { kind: 'apply-remote', remote };
  }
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

// A settled local record has nothing of its own to lose: the remote version is taken, also one of the same
// content (its change and version then follow the cloud), unless it is an older version of this device's
// or a version written beside the acknowledged one (a sibling the cloud kept), which is a real divergence.
function reconcileSettled(local: StoredSyncRecord, remote: RemoteChange): ReconcileDecision {
  const mine = local.entity;
  const theirs = remote.entity;
  // The acknowledged version itself: nothing to do, unless a push was answered with a version that another
  // device stored under the same change id (derived ids repeat) and other content, which is then taken.
  if (local.acknowledgedProviderVersion === remote.providerVersion) {
    return sameContent(mine, theirs) ? { kind: 'noop' } : { kind: 'apply-remote', remote };
  }
  if (containsLocal(mine, remote)) return { kind: 'apply-remote', remote };
  if (mine.deviceId === theirs.deviceId && mine.revision > theirs.revision) return { kind: 'noop' };
  if (sameContent(mine, theirs) || sameDeletion(mine, theirs)) return { kind: 'apply-remote', remote };
  if (mine.deviceId === theirs.deviceId && theirs.revision > mine.revision) return { kind: 'apply-remote', remote };
  const divergent = remote.baseProviderVersion !== undefined
    && local.acknowledgedProviderVersion !== undefined
    && remote.baseProviderVersion !== local.acknowledgedProviderVersion;
  if (divergent || mine.schemaVersion > theirs.schemaVersion) return preserveConflict(local, remote);
  return { kind: 'apply-remote', remote };
}

// The remote version changed nothing since the version the local change was made over: its content is that
// version's (a book rewritten by a move, or an edit taken back).
const addsNothingOverBase = (local: StoredSyncRecord, remote: RemoteChange) =>
  local.baseProviderVersion !== undefined && (remote.ancestors ?? []).some(
    (ancestor) => ancestor.providerVersion === local.baseProviderVersion && ancestor.contentHash === remote.entity.contentHash,
  );

// A pending local change is kept: acknowledged when the cloud holds the same content, pushed over the
// remote version when it continues it, when the remote version changed nothing since the local change's
// base, or when it is this device's newer revision; dropped only when the remote version already contains
// it; and otherwise kept beside the remote version as a conflict.
function reconcilePending(local: StoredSyncRecord, remote: RemoteChange): ReconcileDecision {
  const mine = local.entity;
  const theirs = remote.entity;
  if (sameContent(mine, theirs)) {
    return { kind: 'acknowledge-identical', entityId: mine.entityId, changeId: mine.changeId, providerVersion: remote.providerVersion, remote };
  }
  if (containsLocal(mine, remote) || sameDeletion(mine, theirs)) return { kind: 'apply-remote', remote };
  if (addsNothingOverBase(local, remote)) return pushLocal(mine, remote.providerVersion);
  if (mine.deviceId === theirs.deviceId && mine.revision > theirs.revision) return pushLocal(mine, remote.providerVersion);
  if (local.baseProviderVersion === remote.providerVersion) return pushLocal(mine, remote.providerVersion);
  return preserveConflict(local, remote);
}

/** Decides one entity from its local record and its remote head. */
export function reconcile(local: StoredSyncRecord | undefined, remote: RemoteChange | undefined): ReconcileDecision {
  if (local === undefined) return remote === undefined ? { kind: 'noop' } : { kind: 'apply-remote', remote };
  if (remote === undefined) return local.pending ? pushLocal(local.entity, local.baseProviderVersion) : { kind: 'noop' };
  // One change id is one version: a derived id (a prose record's deletion) that another device stored with
  // other content first is the cloud's, which every device then takes.
  if (local.entity.changeId === remote.entity.changeId && !sameContent(local.entity, remote.entity)) return { kind: 'apply-remote', remote };
  return local.pending ? reconcilePending(local, remote) : reconcileSettled(local, remote);
}
