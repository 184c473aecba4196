// One sync pass: pull and reconcile page by page, upload attachment bytes, push pending records, and
// optionally download missing attachment bytes. Every step is stored as it completes, so a pass that
// stops anywhere resumes correctly on the next run.
import { SyncError } from './errors';
import type { BlobProvider, BlobStore, RemoteChange, SyncEntity, SyncPassProvider, SyncPassStore } from './providerContract';
import {
  type ConflictIdSource, type ReconcileDecision, normalizedRecord, rebaseOnAcknowledgedChain, reconcile, remoteHeads,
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

    const push = async (entity: SyncEntity, expected: string | undefined, retried: boolean) => {
      let stored;
      try {
        stored = await provider.push(entity, expected);
      } catch (error) {
        const retry = error instanceof SyncError && error.code === 'conflict' && provider.readCurrent !== undefined && !retried;
        if (!retry) throw error;
        const current = await provider.readCurrent!(entity.entityId);
        if (current === undefined) throw error;
        const local = await readLocal(entity.entityId);
        await carryOut(reconcile(local, current), local?.entity.changeId ?? null, true);
        return;
      }
      await store.acknowledge(stored.changeId, stored.providerVersion, entity.entityId);
      result.pushed += 1;
      result.acknowledged += 1;
    };

    const carryOut = async (decision: ReconcileDecision, expectation: Expectation, retried: boolean): Promise<void> => {
      switch (decision.kind) {
        case 'noop':
          return;
        case 'apply-remote':
          await store.applyRemote(decision.remote, { changeId: expectation });
          contentChanged();
          return;
        case 'acknowledge-identical':
          await store.acknowledge(decision.changeId, decision.providerVersion, decision.entityId);
          result.acknowledged += 1;
          return;
        case 'push-local':
          if (mode === 'recover') return;
          await push(decision.local, decision.expectedProviderVersion, retried);
          return;
        case 'preserve-conflict':
          await store.resolveConflict({
            expectedChangeId: expectation,
            originalEntityId: decision.canonical.entityId,
            canonical: decision.canonical,
            canonicalSource: decision.canonicalSource,
            conflict: decision.conflict,
            conflictId: ids.fromSeed(decision.conflictSeed),
            providerVersion: decision.providerVersion,
          });
          result.conflicts += 1;
          contentChanged();
      }
    };

    const applyPage = async (changes: readonly RemoteChange[]) => {
      for (const head of remoteHeads(changes)) {
        const local = await readLocal(head.entity.entityId);
        const decision = reconcile(local, rebaseOnAcknowledgedChain(local, head, changes));
        if (mode === 'recover' && decision.kind === 'push-local') continue;
        await carryOut(decision, local?.entity.changeId ?? null, false);
      }
    };

    // 1. Pull, storing the cursor after every page.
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
      if (page.hasMore !== true) break;
      if (page.nextCursor === undefined || page.nextCursor === asked) {
        throw new SyncError('corrupt-remote-data', 'A paged sync provider must advance its cursor');
      }
    }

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

      // 4. Push pending records, a chunk of the upload concurrency at a time.
      for (;;) {
        const records = await store.listPending(batchSize);
        for (let start = 0; start < records.length; start += concurrency) {
          const chunk = records.slice(start, start + concurrency);
          const outcomes = await Promise.allSettled(
            chunk.map((record) => push(record.entity, record.baseProviderVersion, false)),
          );
          const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
          if (failed !== undefined) throw failed.reason;
        }
        if (records.length < batchSize) break;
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
