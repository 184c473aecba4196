// A cloud kept in memory for the engine's tests. It keeps the provider contract exactly: one record per
// entity with every written version in a change log, opaque paged cursors, idempotent pushes by change
// id, expected-version conflicts, and content-addressed blobs checked against their hash.
import { sha256Hex } from '@/storage/randomness';
import { SyncError } from '../errors';
import type {
  AttachmentBlob, CloudProviderAdapter, ConnectionStatus, LibraryRecoveryRecord, PullPage, PushResult, RemoteChange, SyncEntity,
} from '../providerContract';

/** The shared state of one cloud account, seen by every device's provider. */
export class MemoryCloud {
  /** Every stored version, in write order; a version's provider version is "v" + its position + 1. */
  readonly log: RemoteChange[] = [];
  readonly current = new Map<string, RemoteChange>();
  readonly blobs = new Map<string, AttachmentBlob>();
  recovery: LibraryRecoveryRecord | undefined;
  private readonly changeIds = new Map<string, string>();

  /** The provider version already holding this entity's change, if one does. */
  versionOfChange(entity: SyncEntity): string | undefined {
    return this.changeIds.get(`${entity.entityId}\u0000${entity.changeId}`);
  }

  /** Stores a new version written over `base` and answers it. */
  store(entity: SyncEntity, base: string | undefined): RemoteChange {
    const change: RemoteChange = {
      entity: structuredClone(entity),
      providerVersion: `v${this.log.length + 1}`,
      ...(base !== undefined ? { baseProviderVersion: base } : {}),
    };
    this.log.push(change);
    this.current.set(entity.entityId, change);
    this.changeIds.set(`${entity.entityId}\u0000${entity.changeId}`, change.providerVersion);
    return change;
  }
}

/** How one device's provider behaves. */
export interface MemoryProviderOptions {
  readonly accountId?: string;
  /** Changes per pull page (default 50). */
  readonly pageSize?: number;
  /** The highest entity schema version the provider writes (default 1). */
  readonly schemaVersion?: number;
  /** Offer `readCurrent` (default true). */
  readonly readCurrent?: boolean;
  readonly uploadConcurrency?: number;
  /** The largest blob accepted (default 25 MiB). */
  readonly maxBlobBytes?: number;
}

type Operation = 'pull' | 'push' | 'readCurrent' | 'pushBlob' | 'pullBlob' | 'deleteBlob' | 'getConnectionStatus';

// Cursors: "s:<position>:<end>" while handing out the versions current at log position <end>, then
// "c:<position>" for the log from that position on.
function parseCursor(cursor: string): { snapshotAt?: number; end?: number; from?: number } {
  const snapshot = /^s:(\d+):(\d+)$/.exec(cursor);
  if (snapshot !== null) return { snapshotAt: Number(snapshot[1]), end: Number(snapshot[2]) };
  const changes = /^c:(\d+)$/.exec(cursor);
  if (changes !== null) return { from: Number(changes[1]) };
  throw new SyncError('corrupt-remote-data', 'Unknown sync cursor');
}

/** One device's provider over a shared `MemoryCloud`, with faults a test can inject per operation. */
export class MemoryCloudProvider implements CloudProviderAdapter {
  private connected = true;
  private readonly faults = new Map<Operation, (() => unknown)[]>();
  readonly calls: { operation: Operation; argument?: unknown }[] = [];
  readonly readCurrent?: (entityId: string) => Promise<RemoteChange | undefined>;
  readonly uploadConcurrency?: number;

  constructor(readonly cloud: MemoryCloud, private readonly options: MemoryProviderOptions = {}) {
    if (options.readCurrent !== false) {
      this.readCurrent = async (entityId) => {
        await this.enter('readCurrent', entityId);
        const change = this.cloud.current.get(entityId);
        return change === undefined ? undefined : structuredClone(change);
      };
    }
    if (options.uploadConcurrency !== undefined) this.uploadConcurrency = options.uploadConcurrency;
  }

  /** Makes the next call of `operation` run `fault` first (throwing fails the call; a promise delays it). */
  inject(operation: Operation, fault: () => unknown): void {
    const queue = this.faults.get(operation) ?? [];
    queue.push(fault);
    this.faults.set(operation, queue);
  }

  /** Makes the next call of `operation` fail with `error`. */
  failNext(operation: Operation, error: unknown): void {
    this.inject(operation, () => {
      throw error;
    });
  }

  private async enter(operation: Operation, argument?: unknown): Promise<void> {
    this.calls.push({ operation, argument });
    const fault = this.faults.get(operation)?.shift();
    if (fault !== undefined) await fault();
  }

  async getConnectionStatus(): Promise<ConnectionStatus> {
    await this.enter('getConnectionStatus');
    return this.connected ? { kind: 'connected', accountId: this.options.accountId ?? 'account-1' } : { kind: 'disconnected' };
  }

  async connect(): Promise<ConnectionStatus> {
    this.connected = true;
    return this.getConnectionStatus();
  }

  async disconnect(): Promise<void> {
    this.connected = false;
  }

  async pull(cursor?: string): Promise<PullPage> {
    await this.enter('pull', cursor);
    const size = this.options.pageSize ?? 50;
    const { log } = this.cloud;
    const position = cursor === undefined ? { snapshotAt: 0, end: log.length } : parseCursor(cursor);
    if (position.snapshotAt !== undefined) {
      const end = position.end!;
      // The versions current at `end`, in the order of their writing: stable while others write on.
      const latest = new Map<string, RemoteChange>();
      for (const change of log.slice(0, end)) {
        latest.delete(change.entity.entityId);
        latest.set(change.entity.entityId, change);
      }
      const all = [...latest.values()];
      const page = all.slice(position.snapshotAt, position.snapshotAt + size);
      const next = position.snapshotAt + page.length;
      const more = next < all.length;
      return { changes: structuredClone(page), nextCursor: more ? `s:${next}:${end}` : `c:${end}`, ...(more ? { hasMore: true } : {}) };
    }
    const from = position.from!;
    const page = log.slice(from, from + size);
    const next = from + page.length;
    return { changes: structuredClone(page), nextCursor: `c:${next}`, ...(next < log.length ? { hasMore: true } : {}) };
  }

  async push(entity: SyncEntity, expectedProviderVersion?: string): Promise<PushResult> {
    await this.enter('push', entity.entityId);
    if (entity.schemaVersion > (this.options.schemaVersion ?? 1)) {
      throw new SyncError('unsupported-version', 'Synchronization data requires a newer application version');
    }
    const stored = this.cloud.versionOfChange(entity);
    if (stored !== undefined) return { changeId: entity.changeId, providerVersion: stored };
    const current = this.cloud.current.get(entity.entityId);
    if (expectedProviderVersion !== undefined ? current?.providerVersion !== expectedProviderVersion : current !== undefined) {
      throw new SyncError('conflict', 'The stored version changed');
    }
    return { changeId: entity.changeId, providerVersion: this.cloud.store(entity, expectedProviderVersion).providerVersion };
  }

  async pushBlob(blob: AttachmentBlob): Promise<void> {
    await this.enter('pushBlob', blob.contentHash);
    if (blob.byteSize !== blob.bytes.length || blob.byteSize > (this.options.maxBlobBytes ?? 25 * 1024 * 1024)) {
      throw new SyncError('object-too-large', 'The attachment exceeds the configured upload limit');
    }
    if ((await sha256Hex(blob.bytes)) !== blob.contentHash) {
      throw new SyncError('corrupt-remote-data', 'Attachment content hash does not match its bytes');
    }
    if (!this.cloud.blobs.has(blob.contentHash)) this.cloud.blobs.set(blob.contentHash, { ...blob, bytes: blob.bytes.slice() });
  }

  async pullBlob(contentHash: string): Promise<AttachmentBlob | undefined> {
    await this.enter('pullBlob', contentHash);
    const blob = this.cloud.blobs.get(contentHash);
    if (blob === undefined) return undefined;
    if ((await sha256Hex(blob.bytes)) !== contentHash) {
      throw new SyncError('corrupt-remote-data', 'Attachment content hash does not match its bytes');
    }
    return { ...blob, bytes: blob.bytes.slice() };
  }

  async deleteBlob(contentHash: string): Promise<void> {
    await this.enter('deleteBlob', contentHash);
    this.cloud.blobs.delete(contentHash);
  }

  async readLibraryRecovery(): Promise<LibraryRecoveryRecord | undefined> {
    return this.cloud.recovery;
  }

  async writeLibraryRecovery(record: LibraryRecoveryRecord): Promise<void> {
    this.cloud.recovery = record;
  }
}
