// One sync pass: pull and reconcile page by page, upload attachment bytes, push pending records (pulling
// again before pushing once more when the cloud refused one), and optionally download missing attachment
// bytes. Every step is stored as it completes, so a pass that stops anywhere resumes correctly on the next
// run. Remote versions are met in the order they were written: the pull alone decides, and writes to the
// cloud happen only in the push phase.
import { SyncError } from './errors';
import type { BlobProvider, BlobStore, RemoteChange, SyncEntity, SyncPassProvider, SyncPassStore } from './providerContract';
import {
  type ConflictIdSource, type ReconcileDecision, normalizedRecord, rebaseOnAcknowledgedChain, reconcile, remoteHeads, withPageAncestors,
} from './reconcile';

/** "synchronize" writes to the cloud; "recover" only reads from it. */
export type SyncMode = 'synchronize' | 'recover';

/** Attachment bytes to sync beside the records. */
export interface BlobSync {
  readonly local: BlobStore;
  readonly provider: BlobProvider;
  /** Download bytes missing locally at the end of the pass (absent means true). */
  readonly pullMissing?: boolean;
}

/** What a sync pass works with. */
export interface SyncOnceOptions {
  readonly store: SyncPassStore;
  readonly provider: SyncPassProvider;
  readonly ids: ConflictIdSource;
  /** Pending records and missing blobs are listed this many at a time (default 100). */
  readonly batchSize?: number;
  readonly blobs?: BlobSync;
  /** Told whenever the pass changed local content. */
  readonly onContentChanged?: () => void;
  /** Told of every decision the pass carries out, before it does (diagnostics). */
  readonly onDecision?: (decision: ReconcileDecision) => void;
  readonly mode?: SyncMode;
}

/** The counts of one pass, and the cursor the store holds at its end. */
export interface SyncOnceResult {
  pulled: number;
  pushed: number;
  acknowledged: number;
  conflicts: number;
  blobsPushed: number;
  blobsPulled: number;
  nextCursor?: string;
}

/** The default number of records listed per batch. */
export const DEFAULT_SYNC_BATCH_SIZE = 100;

/** Fails unless `batchSize` is a whole number of at least 1. */
export function assertSyncBatchSize(batchSize: number): void {
  if (!Number.isInteger(batchSize) || batchSize < 1) throw new Error('Sync batch size must be a positive integer');
}

// The local change id the decision was made against (null: no local record), which the store checks.
type Expectation = string | null;

// How often one remote version is decided again when local edits keep landing while it is written.
const LOCAL_RACE_ATTEMPTS = 3;

// How often a pass pushes; between two, it pulls what the cloud got meanwhile.
const PUSH_ROUNDS = 4;

/**
 * Builds a sync pass over the store and the provider. Fails at once for a batch size that is not a
 * positive integer, or an upload concurrency outside 1 to 16.
 */
export function createSyncOnce(options: SyncOnceOptions): () => Promise<SyncOnceResult> {
  const { store, provider, ids, blobs, mode = 'synchronize' } = options;
  const batchSize = options.batchSize ?? DEFAULT_SYNC_BATCH_SIZE;
  assertSyncBatchSize(batchSize);
  const concurrency = provider.uploadConcurrency ?? 1;
  if (!Number.isInteger(concurrency) || concurrency < 1 || concurrency > 16) {
    throw new Error('Sync upload concurrency must be between 1 and 16');
  }
  const contentChanged = options.onContentChanged ?? (() => {});
  const normalize = provider.normalizeProviderVersion?.bind(provider);
  const readLocal = async (entityId: string) => normalizedRecord(await store.get(entityId), normalize);

  return async () => {
    const result: SyncOnceResult = { pulled: 0, pushed: 0, acknowledged: 0, conflicts: 0, blobsPushed: 0, blobsPulled: 0 };

    // A local change whose remote version it now goes over: the push phase uploads it over that version.
    const goOver = async (local: SyncEntity, expected: string | undefined) => {
      const stored = await readLocal(local.entityId);
      if (mode === 'recover' || stored === undefined || expected === undefined || stored.baseProviderVersion === expected) return;
      await store.rebasePending?.(local.entityId, local.changeId, expected);
    };

    // A version already preserved as its copy is never resolved again: the copy may have been renamed or
    // trashed since, and the canonical side only has to take its place.
    const resolve = async (decision: Extract<ReconcileDecision, { kind: 'preserve-conflict' }>, expectation: Expectation) => {
      const conflictId = ids.fromSeed(decision.conflictSeed);
      if ((await store.get(conflictId)) !== undefined) {
        if (decision.canonicalSource === 'local') return goOver(decision.canonical, decision.providerVersion);
        await store.applyRemote({ entity: decision.canonical, providerVersion: decision.providerVersion }, { changeId: expectation });
        contentChanged();
        return;
      }
      await store.resolveConflict({
        expectedChangeId: expectation,
        originalEntityId: decision.canonical.entityId,
        canonical: decision.canonical,
        canonicalSource: decision.canonicalSource,
        conflict: decision.conflict,
        conflictId,
        providerVersion: decision.providerVersion,
      });
      result.conflicts += 1;
      contentChanged();
    };

    // Carries a decision out locally; nothing here writes to the cloud (pending records go up in the push phase).
    const carryOut = async (decision: ReconcileDecision, expectation: Expectation): Promise<void> => {
      options.onDecision?.(decision);
      switch (decision.kind) {
        case 'noop':
          return;
        case 'apply-remote':
          await store.applyRemote(decision.remote, { changeId: expectation });
          contentChanged();
          return;
        case 'acknowledge-identical':
          // The same content under the cloud's change: the record takes it, so every device holds one version.
          await store.applyRemote(decision.remote, { changeId: expectation });
          result.acknowledged += 1;
          return;
        case 'push-local':
          return goOver(decision.local, decision.expectedProviderVersion);
        case 'preserve-conflict':
          return resolve(decision, expectation);
      }
    };

    // Decides one remote version against the local record and carries the decision out. A local edit that
    // lands between reading the record and writing the decision is met by deciding again.
    const settleRemote = async (remote: RemoteChange, page: readonly RemoteChange[]) => {
      for (let attempt = 1; ; attempt += 1) {
        const local = await readLocal(remote.entity.entityId);
        const decision = reconcile(local, rebaseOnAcknowledgedChain(local, remote, page));
        try {
          await carryOut(decision, local?.entity.changeId ?? null);
          return;
        } catch (error) {
          const raced = error instanceof SyncError && error.code === 'conflict' && attempt < LOCAL_RACE_ATTEMPTS;
          if (!raced) throw error;
        }
      }
    };

    const applyPage = async (changes: readonly RemoteChange[]) => {
      for (const head of remoteHeads(changes)) await settleRemote(withPageAncestors(head, changes), changes);
    };

    // Pulls from the stored cursor to the end of the cloud's changes, storing the cursor after every page,
    // so every remote version is met once and in the order it was written.
    const pullToEnd = async () => {
      let cursor = await store.getCursor();
      for (;;) {
        const asked = cursor;
        const page = await provider.pull(asked);
        result.pulled += page.changes.length;
        await applyPage(page.changes);
        if (page.nextCursor !== undefined) {
          await store.setCursor(page.nextCursor);
          cursor = page.nextCursor;
        }
        if (page.hasMore !== true) return;
        if (page.nextCursor === undefined || page.nextCursor === asked) {
          throw new SyncError('corrupt-remote-data', 'A paged sync provider must advance its cursor');
        }
      }
    };

    // Uploads one pending record over its base. A refusal (the cloud moved on) is answered, not thrown.
    const push = async (entity: SyncEntity, expected: string | undefined): Promise<'stored' | 'refused'> => {
      let stored;
      try {
        stored = await provider.push(entity, expected);
      } catch (error) {
        if (error instanceof SyncError && error.code === 'conflict') return 'refused';
        throw error;
      }
      try {
        await store.acknowledge(stored.changeId, stored.providerVersion, entity.entityId);
      } catch (error) {
        // Edited again while it went up: the newer edit stays pending, over this device's own version.
        if (!(error instanceof SyncError && error.code === 'conflict')) throw error;
        await goOverOwn(entity, stored.providerVersion);
        return 'stored';
      }
      result.pushed += 1;
      result.acknowledged += 1;
      return 'stored';
    };

    // After an upload whose record was edited meanwhile, the newer edit goes over the version just stored.
    const goOverOwn = async (pushed: SyncEntity, providerVersion: string) => {
      const local = await readLocal(pushed.entityId);
      if (local?.pending === true) await store.rebasePending?.(pushed.entityId, local.entity.changeId, providerVersion);
    };

    // Pushes every pending record, a chunk of the upload concurrency at a time; answers the ids refused.
    const pushPending = async (): Promise<string[]> => {
      const refused: string[] = [];
      for (;;) {
        const listed = await store.listPending(batchSize);
        const records = listed.filter((record) => !refused.includes(record.entity.entityId));
        for (let start = 0; start < records.length; start += concurrency) {
          const chunk = records.slice(start, start + concurrency);
          const outcomes = await Promise.allSettled(chunk.map((record) => push(record.entity, record.baseProviderVersion)));
          const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
          if (failed !== undefined) throw failed.reason;
          outcomes.forEach((outcome, index) => {
            if (outcome.status === 'fulfilled' && outcome.value === 'refused') refused.push(chunk[index].entity.entityId);
          });
        }
        // A listing of refused records only would come back the same: they wait for the next round.
        if (listed.length < batchSize || records.length === 0) return refused;
      }
    };

    // A record the cloud refused twice although the pull found nothing newer: its current version decides.
    const settleCurrent = async (entityId: string) => {
      const current = await provider.readCurrent?.(entityId);
      if (current !== undefined) await settleRemote(current, [current]);
    };

    // 1. Pull to the end.
    await pullToEnd();

    // 2. Finish the pull.
    if (store.finalizePull !== undefined && (await store.finalizePull())) contentChanged();

    if (mode === 'synchronize') {
      // 3. Attachment bytes go up before the records that refer to them, one blob in memory at a time.
      if (blobs !== undefined) {
        for (let [blob] = await blobs.local.listPendingBlobs(1); blob !== undefined; [blob] = await blobs.local.listPendingBlobs(1)) {
          await blobs.provider.pushBlob(blob);
          await blobs.local.acknowledgeBlob(blob.contentHash);
          result.blobsPushed += 1;
        }
      }

      // 4. Push pending records. A refused record means the cloud moved on: the pass pulls what is new and
      // decides again, then pushes once more; a record refused again is decided against its current version.
      for (let round = 1; ; round += 1) {
        const refused = await pushPending();
        if (refused.length === 0) break;
        if (round === PUSH_ROUNDS) throw new SyncError('conflict', 'The cloud kept changing while this device uploaded; sync again');
        await pullToEnd();
        if (store.finalizePull !== undefined && (await store.finalizePull())) contentChanged();
        if (round > 1) for (const entityId of refused) await settleCurrent(entityId);
      }
    }

    // 5. Download attachment bytes missing here, each hash tried once per pass.
    if (blobs !== undefined && blobs.pullMissing !== false) {
      const tried = new Set<string>();
      for (;;) {
        const hashes = (await blobs.local.listMissingBlobHashes(batchSize)).filter((hash) => !tried.has(hash));
        if (hashes.length === 0) break;
        for (const hash of hashes) {
          tried.add(hash);
          const blob = await blobs.provider.pullBlob(hash);
          if (blob === undefined) {
            if (mode === 'recover') throw new SyncError('corrupt-remote-data', 'A backup attachment is missing');
            continue;
          }
          await blobs.local.applyRemoteBlob(blob);
          contentChanged();
          result.blobsPulled += 1;
        }
        if (hashes.length < batchSize) break;
      }
    }

    const nextCursor = await store.getCursor();
    if (nextCursor !== undefined) result.nextCursor = nextCursor;
    return result;
  };
}
