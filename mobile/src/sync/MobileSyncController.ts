// The one place where a backend starts a sync pass: connection, network and binding checks, the write
// lease, retries of failures that can heal, and one observable snapshot of the outcome.
import { ZodError } from 'zod';
import { ApiError } from '@/api';
import { SyncError } from './errors';
import type { NormalizedCloudProvider } from './normalizeCloudProviderAdapter';
import type { BlobProvider, BlobStore, ConnectionStatus, SyncPassStore } from './providerContract';
import type { ConflictIdSource } from './reconcile';
import { type SyncMode, type SyncOnceResult, DEFAULT_SYNC_BATCH_SIZE, assertSyncBatchSize, createSyncOnce } from './syncOnce';
import {
  ACTION_REQUIRED_SYNC_CODES, INITIAL_SYNC_SNAPSHOT, RETRYABLE_SYNC_CODES, SYNC_RETRY_DELAYS_MS, type SyncSnapshot, type SyncStatus,
} from './syncStatus';

/** What asked for a sync. */
export type SyncTrigger = 'local-change' | 'foreground' | 'manual';

/** Runs an operation under the library's remote write lease; `signal` abandons the wait for the lease. */
export type RemoteWriteLease = <T>(entityIds: readonly string[], operation: () => Promise<T>, options?: { signal?: AbortSignal }) => Promise<T>;

/** What a controller works with. */
export interface SyncControllerDependencies {
  /** A wrapped adapter: its failures are `SyncError`s. */
  readonly provider: Pick<NormalizedCloudProvider, 'getConnectionStatus' | 'connect' | 'disconnect' | 'pull' | 'push' | 'readCurrent'>;
  /** The local sync store of the current library replica. */
  readonly localForAccount: (accountId: string) => Promise<SyncPassStore>;
  readonly blobs?: {
    readonly provider: BlobProvider;
    readonly localForAccount: (accountId: string) => Promise<BlobStore>;
    readonly pullMissing?: boolean;
  };
  readonly ids: ConflictIdSource;
  readonly isOnline: () => boolean;
  readonly withRemoteWriteLease?: RemoteWriteLease;
  /** Checks the connected account before every pass (the library binding); a failure stops the pass. */
  readonly validateConnection?: (connection: ConnectionStatus & { kind: 'connected' }) => Promise<void>;
  readonly sleep?: (milliseconds: number) => Promise<void>;
  readonly now?: () => Date;
  readonly batchSize?: number;
}

/** How long a disconnect waits for the sync in flight before it gives up. */
export const DISCONNECT_DRAIN_MS = 30_000;

const defaultSleep = (milliseconds: number) => new Promise<void>((resolve) => setTimeout(resolve, milliseconds));

// Sleeps, but wakes at once (answering false) when the signal is aborted.
function sleepUnlessAborted(sleep: (milliseconds: number) => Promise<void>, milliseconds: number, signal: AbortSignal): Promise<boolean> {
  if (signal.aborted) return Promise.resolve(false);
  return new Promise((resolve) => {
    const onAbort = () => resolve(false);
    signal.addEventListener('abort', onAbort, { once: true });
    sleep(milliseconds).then(() => {
      signal.removeEventListener('abort', onAbort);
      resolve(true);
    }, () => resolve(false));
  });
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// Backend answers after which the same lease request can succeed later: a lease lost to its expiry (409),
// a time-out, too many requests, or a failing server.
const HEALING_LEASE_STATUSES: ReadonlySet<number> = new Set([408, 409, 425, 429]);

/**
 * The failure of the write lease (its acquire, heartbeat or release, not the pass inside it) as the pass
 * treats it: a backend answer that can heal, an answer that is not a lease answer, or a request the
 * network did not carry is retried as a lease time-out is; any other failure stays as it was.
 */
function leaseFailure(error: unknown): unknown {
  if (error instanceof SyncError) return error;
  if (error instanceof ApiError) {
    if (error.status === 429) return new SyncError('rate-limited', error.message, undefined, error);
    if (HEALING_LEASE_STATUSES.has(error.status) || error.status >= 500) return new SyncError('provider-unavailable', error.message, undefined, error);
    return error;
  }
  if (error instanceof ZodError || error instanceof SyntaxError) {
    return new SyncError('provider-unavailable', 'The write lease answer is malformed', undefined, error);
  }
  // fetch's own failure: the request never reached the backend.
  if (error instanceof TypeError) return new SyncError('network-unavailable', error.message, undefined, error);
  return error;
}

/**
 * A backend's sync controller. Every outcome of `sync` and `recover` is a snapshot (callers that need an
 * error use `assertSuccessfulSync`); only `disconnect` can fail.
 */
export class MobileSyncController {
  private snapshot: SyncSnapshot = INITIAL_SYNC_SNAPSHOT;
  private readonly listeners: { listener: (snapshot: SyncSnapshot) => void }[] = [];
  private contentRevision = 0;
  private lastSyncedRevision = 0;
  private connectionVersion = 0;
  private rerunAfterFlight = false;
  private syncInFlight: Promise<SyncSnapshot> | undefined;
  private disconnectInFlight: Promise<SyncSnapshot> | undefined;
  // Lets a disconnect end the wait for the write lease (and the retry waits) of the sync in flight.
  private passAbort: AbortController | undefined;
  private readonly batchSize: number;
  private readonly sleep: (milliseconds: number) => Promise<void>;
  private readonly now: () => Date;

  constructor(private readonly dependencies: SyncControllerDependencies) {
    this.batchSize = dependencies.batchSize ?? DEFAULT_SYNC_BATCH_SIZE;
    assertSyncBatchSize(this.batchSize);
    this.sleep = dependencies.sleep ?? defaultSleep;
    this.now = dependencies.now ?? (() => new Date());
  }

  /** The latest snapshot. */
  getSnapshot(): SyncSnapshot {
    return this.snapshot;
  }

  /** Hands every new snapshot to `listener` until the returned operation is called. */
  subscribe(listener: (snapshot: SyncSnapshot) => void): () => void {
    const entry = { listener };
    this.listeners.push(entry);
    return () => {
      const index = this.listeners.indexOf(entry);
      if (index >= 0) this.listeners.splice(index, 1);
    };
  }

  /** Raised by one each time a pass changed local content. */
  getContentRevision(): number {
    return this.contentRevision;
  }

  /** Resolves once the sync in flight and then the disconnect in flight have ended. */
  async waitForIdle(): Promise<void> {
    await this.syncInFlight?.catch(() => undefined);
    await this.disconnectInFlight?.catch(() => undefined);
  }

  /** Reads the provider's connection without interaction; a slower check never overwrites a newer one. */
  async initialize(): Promise<SyncSnapshot> {
    const version = ++this.connectionVersion;
    let connection: ConnectionStatus;
    try {
      connection = await this.dependencies.provider.getConnectionStatus();
    } catch (error) {
      if (version === this.connectionVersion) this.publishError(error);
      return this.snapshot;
    }
    if (version !== this.connectionVersion) return this.snapshot;
    const current = this.snapshot;
    if (connection.kind === 'connected' && current.connection.kind === 'connected' && current.connection.accountId === connection.accountId) {
      this.publish({ ...current, connection });
    } else if (connection.kind === 'action-required') {
      this.publish({ connection, status: { kind: 'action-required', code: connection.reason, pendingItems: 0 } });
    } else {
      this.publish({ connection, status: { kind: 'idle' } });
    }
    return this.snapshot;
  }

  /** Connects interactively through the provider. */
  async connect(): Promise<SyncSnapshot> {
    await this.disconnectInFlight?.catch(() => undefined);
    this.connectionVersion += 1;
    try {
      const connection = await this.dependencies.provider.connect();
      this.publish({ connection, status: { kind: 'idle' } });
    } catch (error) {
      this.publishError(error);
    }
    return this.snapshot;
  }

  /**
   * Disconnects once the sync in flight has ended, waiting for it at most 30000 ms; after that it fails
   * and nothing is disconnected. A sync waiting for the write lease stops waiting at once.
   */
  disconnect(): Promise<SyncSnapshot> {
    if (this.disconnectInFlight !== undefined) return this.disconnectInFlight;
    this.connectionVersion += 1;
    this.rerunAfterFlight = false;
    const run = async () => {
      this.passAbort?.abort();
      const inFlight = this.syncInFlight;
      if (inFlight !== undefined && !(await this.settlesWithin(inFlight, DISCONNECT_DRAIN_MS))) {
        throw new SyncError('provider-unavailable', 'Sync did not finish before disconnect');
      }
      await this.dependencies.provider.disconnect();
      this.publish({ connection: { kind: 'disconnected' }, status: { kind: 'idle' } });
      return this.snapshot;
    };
    const disconnecting = run().finally(() => {
      this.disconnectInFlight = undefined;
    });
    this.disconnectInFlight = disconnecting;
    return disconnecting;
  }

  /**
   * Runs a scheduled sync, or joins the one in flight ("local-change" then asks for one more pass after
   * it). During a disconnect, answers the disconnect's outcome.
   */
  sync(trigger: SyncTrigger = 'manual'): Promise<SyncSnapshot> {
    if (this.disconnectInFlight !== undefined) return this.disconnectInFlight.catch(() => this.snapshot);
    if (this.syncInFlight !== undefined) {
      if (trigger === 'local-change') this.rerunAfterFlight = true;
      return this.syncInFlight;
    }
    const run = async () => {
      let result: SyncSnapshot;
      do {
        this.rerunAfterFlight = false;
        result = await this.runOne('synchronize');
      } while (this.rerunAfterFlight && this.disconnectInFlight === undefined && result.connection.kind === 'connected');
      return result;
    };
    return this.track(run());
  }

  /** Runs one pass in mode "recover" (reading the cloud only) once nothing else runs. */
  async recover(): Promise<SyncSnapshot> {
    await this.disconnectInFlight?.catch(() => undefined);
    while (this.syncInFlight !== undefined) await this.syncInFlight.catch(() => undefined);
    return this.track(this.runOne('recover'));
  }

  private track(running: Promise<SyncSnapshot>): Promise<SyncSnapshot> {
    const tracked = running.finally(() => {
      if (this.syncInFlight === tracked) this.syncInFlight = undefined;
    });
    this.syncInFlight = tracked;
    return tracked;
  }

  private async settlesWithin(operation: Promise<unknown>, milliseconds: number): Promise<boolean> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<false>((resolve) => {
      timer = setTimeout(() => resolve(false), milliseconds);
    });
    const settled = operation.then(() => true as const, () => true as const);
    try {
      return await Promise.race([settled, late]);
    } finally {
      clearTimeout(timer);
    }
  }

  private async runOne(mode: SyncMode): Promise<SyncSnapshot> {
    const { provider } = this.dependencies;
    let connection: ConnectionStatus;
    try {
      connection = await provider.getConnectionStatus();
    } catch (error) {
      this.publishError(error);
      return this.snapshot;
    }
    if (connection.kind !== 'connected') {
      const code = connection.kind === 'action-required' ? connection.reason : 'authentication-required';
      this.publish({ connection, status: { kind: 'action-required', code, pendingItems: 0 } });
      return this.snapshot;
    }
    if (!this.dependencies.isOnline()) {
      this.publish({ connection, status: { kind: 'offline', pendingItems: 0 } });
      return this.snapshot;
    }
    let prepared;
    try {
      await this.dependencies.validateConnection?.(connection);
      prepared = await this.preparePass(connection.accountId, mode);
    } catch (error) {
      this.publishError(error);
      return this.snapshot;
    }
    this.publish({ connection, status: { kind: 'syncing', pendingItems: prepared.pending.length } });
    const abort = new AbortController();
    this.passAbort = abort;
    try {
      return await this.attempt(connection, mode, prepared, abort.signal);
    } finally {
      if (this.passAbort === abort) this.passAbort = undefined;
    }
  }

  private async preparePass(accountId: string, mode: SyncMode) {
    const { blobs, ids } = this.dependencies;
    const store = await this.dependencies.localForAccount(accountId);
    const pending = await store.listPending(this.batchSize + 1);
    const blobSync = blobs === undefined
      ? undefined
      : {
          local: await blobs.localForAccount(accountId),
          provider: blobs.provider,
          pullMissing: mode === 'recover' ? true : blobs.pullMissing,
        };
    const pass = createSyncOnce({
      store,
      provider: this.dependencies.provider,
      ids,
      batchSize: this.batchSize,
      blobs: blobSync,
      mode,
      onContentChanged: () => {
        this.contentRevision += 1;
      },
    });
    return { store, pending, pass };
  }

  private async attempt(
    connection: ConnectionStatus,
    mode: SyncMode,
    { store, pending, pass }: Awaited<ReturnType<MobileSyncController['preparePass']>>,
    signal: AbortSignal,
  ): Promise<SyncSnapshot> {
    const lease = mode === 'synchronize' ? this.dependencies.withRemoteWriteLease : undefined;
    const entityIds = pending.map((record) => record.entity.entityId);
    for (let attempt = 0; ; attempt += 1) {
      let result: SyncOnceResult;
      // What the pass itself raised, told apart from a failure of the lease around it.
      let passFailure: { error: unknown } | undefined;
      const run = () => pass().catch((error: unknown) => {
        passFailure = { error };
        throw error;
      });
      try {
        result = lease === undefined ? await run() : await lease(entityIds, run, { signal });
      } catch (raised) {
        const error = lease === undefined || passFailure?.error === raised ? raised : leaseFailure(raised);
        if (this.disconnectInFlight !== undefined) return this.snapshot;
        if (!(error instanceof SyncError)) {
          this.publish({ ...this.failed('provider-unavailable', false, messageOf(error)), connection, cause: error });
          return this.snapshot;
        }
        let count = pending.length;
        try {
          count = (await store.listPending(this.batchSize + 1)).length;
        } catch {
          // The earlier count stands.
        }
        const status = this.statusAfter(error, attempt, count);
        if (status !== undefined) {
          this.publish({ connection, status, cause: error });
          return this.snapshot;
        }
        const delay = error.retryAfterMs ?? SYNC_RETRY_DELAYS_MS[attempt];
        if (!(await sleepUnlessAborted(this.sleep, delay, signal)) || this.disconnectInFlight !== undefined) return this.snapshot;
        continue;
      }
      if (result.conflicts > 0 && mode === 'synchronize') {
        this.publish({ connection, status: { kind: 'conflict', conflicts: result.conflicts } });
      } else {
        const highest = Math.max(0, ...pending.map((record) => record.entity.revision));
        this.lastSyncedRevision = Math.max(this.lastSyncedRevision, highest);
        const lastSyncedAt = this.now().toISOString();
        const status: SyncStatus = this.lastSyncedRevision > 0
          ? { kind: 'idle', lastSyncedAt, lastSyncedRevision: this.lastSyncedRevision }
          : { kind: 'idle', lastSyncedAt };
        this.publish({ connection, status });
      }
      return this.snapshot;
    }
  }

  // The status a failed attempt ends in, or nothing when the pass is tried again.
  private statusAfter(error: SyncError, attempt: number, pendingItems: number): SyncStatus | undefined {
    if (ACTION_REQUIRED_SYNC_CODES.has(error.code)) {
      return { kind: 'action-required', code: error.code, pendingItems, detail: error.message };
    }
    const retryable = RETRYABLE_SYNC_CODES.has(error.code);
    if (!retryable || attempt >= SYNC_RETRY_DELAYS_MS.length) return this.failed(error.code, retryable, error.message).status;
    if (!this.dependencies.isOnline()) return { kind: 'offline', pendingItems };
    return undefined;
  }

  private failed(code: string, retryable: boolean, detail: string): { status: SyncStatus } {
    return { status: { kind: 'failed', code, retryable, detail } };
  }

  // Failures outside the attempt loop: the current connection is kept and the error becomes the cause.
  private publishError(error: unknown): void {
    const { connection } = this.snapshot;
    if (!(error instanceof SyncError)) {
      this.publish({ connection, ...this.failed('provider-unavailable', false, messageOf(error)), cause: error });
    } else if (ACTION_REQUIRED_SYNC_CODES.has(error.code)) {
      this.publish({ connection, status: { kind: 'action-required', code: error.code, pendingItems: 0, detail: error.message }, cause: error });
    } else {
      this.publish({ connection, ...this.failed(error.code, RETRYABLE_SYNC_CODES.has(error.code), error.message), cause: error });
    }
  }

  private publish(snapshot: SyncSnapshot): void {
    this.snapshot = snapshot;
    for (const { listener } of [...this.listeners]) listener(snapshot);
  }
}
