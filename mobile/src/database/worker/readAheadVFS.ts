import * as VFS from '@journeyapps/wa-sqlite/src/VFS.js';
import * as BatchAtomic from '@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js';

// The IndexedDB back-end reads the database file one block (one page) per request, and writes one block per
// request, each waiting for the one before: each a round trip to the browser's storage. A first read of a library
// of thousands of documents, an upgrade that copies every body or a save of a long document made thousands of
// them. This back-end reads the main file's blocks ahead, a window of them per request, keeps them (and every
// block it writes) in memory, and hands a transaction's blocks to the storage all at once when it commits.

/** How much a back-end reads ahead and keeps. */
export interface ReadAheadLimits {
  /** Bytes of the main file read in one request when a read finds its block not kept. */
  readonly windowBytes: number;
  /** Blocks kept at most; beyond that the oldest go. */
  readonly keptBlocks: number;
}

/** The limits of the app's back-end: a mebibyte a request, at most 64 MiB of 4 KiB blocks kept. */
export const READ_AHEAD: ReadAheadLimits = { windowBytes: 1 << 20, keptBlocks: 16_384 };

interface StoredBlock {
  readonly path: string;
  readonly offset: number;
  readonly version: number;
  readonly data: Uint8Array;
}

interface FileMetadata {
  fileSize: number;
  version: number;
}

// The base class's state of an open file, which its writes keep up to date.
interface OpenFile {
  readonly path: string;
  readonly flags: number;
  metadata: FileMetadata;
  /** The metadata before the write transaction under way, or null outside one. */
  rollback: FileMetadata | null;
  readonly changedPages: Set<number>;
  needsMetadataSync: boolean;
  /** "full" unless a pragma set another level: then a sync waits until the storage has committed the writes. */
  readonly synchronous: string;
  readonly txOptions: object;
}

type Stores = Record<string, {
  getAll(range: IDBKeyRange): Promise<StoredBlock[]>;
  put(value: object): Promise<unknown>;
}>;

// The parts of the package's IndexedDB back-end and of its IndexedDB queue that this one builds on (the
// package's own declarations describe neither).
interface BatchAtomicBackEnd {
  readonly mapIdToFile: Map<number, OpenFile>;
  lastError: unknown;
  isReady(): Promise<void>;
  jRead(fileId: number, pData: Uint8Array, iOffset: number): Promise<number>;
  jWrite(fileId: number, pData: Uint8Array, iOffset: number): number;
  jTruncate(fileId: number, iSize: number): number;
  jSync(fileId: number, flags: number): Promise<number>;
  jFileControl(fileId: number, op: number, pArg: DataView): number | Promise<number>;
  jLock(fileId: number, lockType: number): Promise<number>;
  jUnlock(fileId: number, lockType: number): Promise<number>;
  jClose(fileId: number): Promise<number>;
}
// The back-end's queue of IndexedDB work: each call runs after the one before, in one transaction when it can.
interface IDBQueue {
  q<T>(work: (stores: Stores) => T | Promise<T>, mode?: 'ro' | 'rw', options?: object): Promise<T>;
}
const { IDBBatchAtomicVFS, IDBContext } = BatchAtomic as unknown as {
  IDBBatchAtomicVFS: new (name: string, module: unknown, options: { idbName: string }) => BatchAtomicBackEnd;
  IDBContext: { create(name: string): Promise<IDBQueue> };
};

// The queue the base class makes for itself while it is built: its blocks must go through that very queue, after
// the metadata it queues and before the commit it queues.
function buildCapturingQueue<T>(build: () => T): { built: T; queue: Promise<IDBQueue> } {
  const create = IDBContext.create;
  let queue: Promise<IDBQueue> | undefined;
  IDBContext.create = (name) => {
    queue = create.call(IDBContext, name);
    return queue;
  };
  try {
    const built = build();
    if (queue === undefined) throw new Error('The database back-end made no queue');
    return { built, queue };
  } finally {
    IDBContext.create = create;
  }
}

/**
 * The IndexedDB back-end of "tavrin.db" with reads ahead. Blocks are read ahead only while every write of this
 * connection has reached the storage (between a sync and the next write), from a connection of its own, so they
 * are the committed ones; written blocks are kept as written, and a rolled-back transaction forgets them all.
 */
export class ReadAheadVFS extends IDBBatchAtomicVFS {
  private readonly blocks = new Map<number, Uint8Array>();
  private blockSize = 0;
  // The file and stored version the kept blocks show, as the last lock on it was given up; null while unknown.
  private keptAt: { path: string; version: number } | null = null;
  private unsynced = false;
  private reader: Promise<IDBQueue> | null = null;
  private readonly idbName: string;
  private queue: IDBQueue | null = null;
  // Blocks written since the last hand-over, in the order written.
  private writes: StoredBlock[] = [];
  // The metadata that marks the write transaction under way as pending, until the first hand-over stores it.
  private pending: object | null = null;

  /** Makes and prepares the back-end, as `IDBBatchAtomicVFS.create` does. */
  static async build(name: string, module: unknown, options: { idbName: string }, limits = READ_AHEAD): Promise<ReadAheadVFS> {
    const { built: vfs, queue } = buildCapturingQueue(() => new ReadAheadVFS(name, module, options, limits));
    await vfs.isReady();
    vfs.queue = await queue;
    return vfs;
  }

  constructor(name: string, module: unknown, options: { idbName: string }, private readonly limits = READ_AHEAD) {
    super(name, module, options);
    this.idbName = options.idbName;
  }

  private isMain(fileId: number): OpenFile | undefined {
    const file = this.mapIdToFile.get(fileId);
    return file !== undefined && (file.flags & VFS.SQLITE_OPEN_MAIN_DB) !== 0 ? file : undefined;
  }

  private keep(offset: number, data: Uint8Array): void {
    this.blocks.delete(offset);
    this.blocks.set(offset, data);
    while (this.blocks.size > this.limits.keptBlocks) this.blocks.delete(this.blocks.keys().next().value as number);
  }

  // Copies the part of the kept block that holds [offset, offset + length) into `target`; false when it is not kept.
  private copyKept(target: Uint8Array, offset: number): boolean {
    if (this.blockSize === 0) return false;
    const start = offset - (offset % this.blockSize);
    const block = this.blocks.get(start);
    if (block === undefined || offset + target.byteLength > start + block.byteLength) return false;
    target.set(block.subarray(offset - start, offset - start + target.byteLength));
    return true;
  }

  // Hands the blocks written so far to the back-end's queue in one piece of work: one request after another
  // without waiting for each, in one transaction, after the pending mark of the transaction they belong to. Put
  // in the same piece of work, the mark costs the storage no transaction of its own (and so no round trip); a
  // crash still leaves either both or neither.
  private handOver(file: OpenFile): void {
    if (this.writes.length === 0 || this.queue === null) return;
    const writes = this.writes;
    const pending = this.pending;
    this.writes = [];
    this.pending = null;
    void this.queue.q(({ metadata, blocks }) => {
      if (pending !== null) void metadata.put(pending).catch(() => undefined);
      for (const block of writes) void blocks.put(block).catch(() => undefined);
    }, 'rw', file.txOptions);
  }

  private async readAhead(path: string, from: number, fileSize: number): Promise<void> {
    this.reader ??= IDBContext.create(this.idbName);
    const reader = await this.reader;
    const to = Math.min(fileSize, from + this.limits.windowBytes);
    // Keys hold the negated offset, so a window of the file runs from its last block's key to its first's.
    const found = await reader.q(({ blocks }: Stores) =>
      blocks.getAll(IDBKeyRange.bound([path, -(to - 1)], [path, -from, Infinity])));
    for (const block of found) {
      const offset = -block.offset;
      if (this.blockSize === 0 && offset === 0) this.blockSize = block.data.byteLength;
      // The first block found at an offset is its newest version; a kept block is never replaced by a read one.
      if (!this.blocks.has(offset)) this.keep(offset, block.data);
    }
  }

  override async jRead(fileId: number, pData: Uint8Array, iOffset: number): Promise<number> {
    const file = this.isMain(fileId);
    if (file === undefined || iOffset + pData.byteLength > file.metadata.fileSize) {
      if (file !== undefined) this.handOver(file);
      return super.jRead(fileId, pData, iOffset);
    }
    if (this.copyKept(pData, iOffset)) return VFS.SQLITE_OK;
    if (!this.unsynced) {
      try {
        // The file's first block tells the block size; then the window from the block that holds the offset.
        if (this.blockSize === 0) await this.readAhead(file.path, 0, file.metadata.fileSize);
        if (this.copyKept(pData, iOffset)) return VFS.SQLITE_OK;
        const start = this.blockSize === 0 ? iOffset : iOffset - (iOffset % this.blockSize);
        await this.readAhead(file.path, start, file.metadata.fileSize);
        if (this.copyKept(pData, iOffset)) return VFS.SQLITE_OK;
      } catch {
        // The plain read below reports what went wrong.
      }
    }
    this.handOver(file);
    return super.jRead(fileId, pData, iOffset);
  }

  // A write of the main file does what the base class's does (the pending version before the first write of a
  // transaction, the changed page, the size) but keeps the block for the hand-over instead of queueing it alone.
  override jWrite(fileId: number, pData: Uint8Array, iOffset: number): number {
    const file = this.isMain(fileId);
    if (file === undefined || this.queue === null) return super.jWrite(fileId, pData, iOffset);
    try {
      if (!file.rollback) {
        this.pending = { pendingVersion: file.metadata.version - 1, ...file.metadata };
        file.rollback = { ...file.metadata };
        file.metadata.version -= 1;
      }
      file.changedPages.add(iOffset);
      const data = pData.slice();
      this.writes.push({ path: file.path, offset: -iOffset, version: file.metadata.version, data });
      if (file.metadata.fileSize < iOffset + pData.byteLength) {
        file.metadata.fileSize = iOffset + pData.byteLength;
        file.needsMetadataSync = true;
      }
      this.unsynced = true;
      if (this.blockSize > 0 && iOffset % this.blockSize === 0 && pData.byteLength === this.blockSize) {
        this.keep(iOffset, data);
      } else {
        // A write that is not one whole block (a new page size): nothing kept can be trusted to match it.
        this.blocks.clear();
        this.blockSize = 0;
      }
      return VFS.SQLITE_OK;
    } catch (error) {
      this.lastError = error;
      this.blocks.clear();
      return VFS.SQLITE_IOERR_WRITE;
    }
  }

  override jTruncate(fileId: number, iSize: number): number {
    const file = this.isMain(fileId);
    if (file !== undefined) this.handOver(file);
    const result = super.jTruncate(fileId, iSize);
    if (file !== undefined) {
      this.unsynced = true;
      for (const offset of [...this.blocks.keys()]) if (offset >= iSize) this.blocks.delete(offset);
    }
    return result;
  }

  override async jSync(fileId: number, flags: number): Promise<number> {
    const file = this.isMain(fileId);
    if (file !== undefined) this.handOver(file);
    const result = await super.jSync(fileId, flags);
    // Only a full sync waits until the storage has committed the writes; after a lighter one reads stay plain.
    if (this.isMain(fileId)?.synchronous === 'full' && result === VFS.SQLITE_OK) this.unsynced = false;
    return result;
  }

  override jFileControl(fileId: number, op: number, pArg: DataView): number | Promise<number> {
    const file = this.isMain(fileId);
    if (file !== undefined && op === VFS.SQLITE_FCNTL_SYNC) this.handOver(file);
    if (file !== undefined && op === VFS.SQLITE_FCNTL_ROLLBACK_ATOMIC_WRITE) {
      // The transaction's blocks never reach the storage, nor its pending mark.
      this.writes = [];
      this.pending = null;
      this.blocks.clear();
    }
    return super.jFileControl(fileId, op, pArg);
  }

  override async jUnlock(fileId: number, lockType: number): Promise<number> {
    const file = this.isMain(fileId);
    if (file === undefined) return super.jUnlock(fileId, lockType);
    this.handOver(file);
    this.keptAt = null;
    const result = await super.jUnlock(fileId, lockType);
    // Every write of this connection is committed or undone by now: the kept blocks show the file at its version.
    if (result === VFS.SQLITE_OK) this.keptAt = { path: file.path, version: file.metadata.version };
    return result;
  }

  override async jClose(fileId: number): Promise<number> {
    const file = this.isMain(fileId);
    if (file !== undefined) this.handOver(file);
    return super.jClose(fileId);
  }

  override async jLock(fileId: number, lockType: number): Promise<number> {
    const file = lockType === VFS.SQLITE_LOCK_SHARED ? this.isMain(fileId) : undefined;
    const result = await super.jLock(fileId, lockType);
    // Taking the shared lock anew, the base class has read the file's stored version: another connection's commit
    // changed it, and then nothing kept can be trusted. Unchanged, the kept blocks are the file as it is, so a
    // connection that gives up its lock between transactions does not read the whole file again.
    if (file !== undefined && (this.keptAt?.path !== file.path || this.keptAt.version !== file.metadata.version)) this.blocks.clear();
    return result;
  }
}
