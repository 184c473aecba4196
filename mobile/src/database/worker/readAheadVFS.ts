import * as VFS from '@journeyapps/wa-sqlite/src/VFS.js';
import * as BatchAtomic from '@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js';

// The IndexedDB back-end reads the database file one block (one page) per request, each a round trip to the
// browser's storage: a first read of a library of thousands of documents, or an upgrade that copies every body,
// made thousands of them. This back-end reads the main file's blocks ahead, a window of them per request, and
// keeps them (and every block it writes) in memory, so a sequential read costs a request per window.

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

interface OpenFile {
  readonly path: string;
  readonly flags: number;
  readonly metadata: { readonly fileSize: number };
  /** "full" unless a pragma set another level: then a sync waits until the storage has committed the writes. */
  readonly synchronous: string;
}

type Stores = Record<string, { getAll(range: IDBKeyRange): Promise<StoredBlock[]> }>;

// The parts of the package's IndexedDB back-end and of its IndexedDB queue that this one builds on (the
// package's own declarations describe neither).
interface BatchAtomicBackEnd {
  readonly mapIdToFile: Map<number, OpenFile>;
  isReady(): Promise<void>;
  jRead(fileId: number, pData: Uint8Array, iOffset: number): Promise<number>;
  jWrite(fileId: number, pData: Uint8Array, iOffset: number): number;
  jTruncate(fileId: number, iSize: number): number;
  jSync(fileId: number, flags: number): Promise<number>;
  jFileControl(fileId: number, op: number, pArg: DataView): number | Promise<number>;
  jLock(fileId: number, lockType: number): Promise<number>;
}
interface BlockReader {
  q<T>(work: (stores: Stores) => Promise<T>): Promise<T>;
}
const { IDBBatchAtomicVFS, IDBContext } = BatchAtomic as unknown as {
  IDBBatchAtomicVFS: new (name: string, module: unknown, options: { idbName: string }) => BatchAtomicBackEnd;
  IDBContext: { create(name: string): Promise<BlockReader> };
};

/**
 * The IndexedDB back-end of "tavrin.db" with reads ahead. Blocks are read ahead only while every write of this
 * connection has reached the storage (between a sync and the next write), from a connection of its own, so they
 * are the committed ones; written blocks are kept as written, and a rolled-back transaction forgets them all.
 */
export class ReadAheadVFS extends IDBBatchAtomicVFS {
  private readonly blocks = new Map<number, Uint8Array>();
  private blockSize = 0;
  private unsynced = false;
  private reader: Promise<BlockReader> | null = null;
  private readonly idbName: string;

  /** Makes and prepares the back-end, as `IDBBatchAtomicVFS.create` does. */
  static async build(name: string, module: unknown, options: { idbName: string }, limits = READ_AHEAD): Promise<ReadAheadVFS> {
    const vfs = new ReadAheadVFS(name, module, options, limits);
    await vfs.isReady();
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
    if (file === undefined || iOffset + pData.byteLength > file.metadata.fileSize) return super.jRead(fileId, pData, iOffset);
    if (this.copyKept(pData, iOffset)) return VFS.SQLITE_OK;
    if (!this.unsynced) {
      try {
        // The file's first block tells the block size; then the window from the block that holds the offset.
        if (this.blockSize === 0) await this.readAhead(file.path, 0, file.metadata.fileSize);
        const start = this.blockSize === 0 ? iOffset : iOffset - (iOffset % this.blockSize);
        await this.readAhead(file.path, start, file.metadata.fileSize);
        if (this.copyKept(pData, iOffset)) return VFS.SQLITE_OK;
      } catch {
        // The plain read below reports what went wrong.
      }
    }
    return super.jRead(fileId, pData, iOffset);
  }

  override jWrite(fileId: number, pData: Uint8Array, iOffset: number): number {
    const result = super.jWrite(fileId, pData, iOffset);
    if (this.isMain(fileId) === undefined) return result;
    this.unsynced = true;
    if (result !== VFS.SQLITE_OK) {
      this.blocks.clear();
    } else if (this.blockSize > 0 && iOffset % this.blockSize === 0 && pData.byteLength === this.blockSize) {
      this.keep(iOffset, pData.slice());
    } else {
      // A write that is not one whole block (a new page size): nothing kept can be trusted to match it.
      this.blocks.clear();
      this.blockSize = 0;
    }
    return result;
  }

  override jTruncate(fileId: number, iSize: number): number {
    const result = super.jTruncate(fileId, iSize);
    if (this.isMain(fileId) !== undefined) {
      this.unsynced = true;
      for (const offset of [...this.blocks.keys()]) if (offset >= iSize) this.blocks.delete(offset);
    }
    return result;
  }

  override async jSync(fileId: number, flags: number): Promise<number> {
    const result = await super.jSync(fileId, flags);
    // Only a full sync waits until the storage has committed the writes; after a lighter one reads stay plain.
    if (this.isMain(fileId)?.synchronous === 'full' && result === VFS.SQLITE_OK) this.unsynced = false;
    return result;
  }

  override jFileControl(fileId: number, op: number, pArg: DataView): number | Promise<number> {
    if (op === VFS.SQLITE_FCNTL_ROLLBACK_ATOMIC_WRITE && this.isMain(fileId) !== undefined) this.blocks.clear();
    return super.jFileControl(fileId, op, pArg);
  }

  override async jLock(fileId: number, lockType: number): Promise<number> {
    // Taking the shared lock anew, the file may have been written by another connection meanwhile.
    if (lockType === VFS.SQLITE_LOCK_SHARED && this.isMain(fileId) !== undefined) this.blocks.clear();
    return super.jLock(fileId, lockType);
  }
}
