import 'fake-indexeddb/auto';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import * as SQLite from '@journeyapps/wa-sqlite';
import SQLiteAsyncFactory from '@journeyapps/wa-sqlite/dist/wa-sqlite-async.mjs';
import * as BatchAtomic from '@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js';
import fc from 'fast-check';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { ReadAheadVFS } from './readAheadVFS';

// Node has no Web Locks: the back-ends' locking runs on this small one (exclusive and shared modes, polling).
class Locks {
  private readonly held = new Map<string, { mode: string; count: number }>();
  private readonly waiting: (() => void)[] = [];

  async request(name: string, options: { mode?: string; ifAvailable?: boolean }, callback: (lock: unknown) => Promise<unknown>): Promise<unknown> {
    const mode = options.mode ?? 'exclusive';
    const free = () => {
      const lock = this.held.get(name);
      return lock === undefined || (lock.mode === 'shared' && mode === 'shared');
    };
    if (!free()) {
      if (options.ifAvailable) return callback(null);
      while (!free()) await new Promise<void>((resolve) => this.waiting.push(resolve));
    }
    const lock = this.held.get(name) ?? { mode, count: 0 };
    lock.count += 1;
    this.held.set(name, lock);
    try {
      return await callback({ name, mode });
    } finally {
      lock.count -= 1;
      if (lock.count === 0) this.held.delete(name);
      for (const wake of this.waiting.splice(0)) wake();
    }
  }
}

type Sqlite = ReturnType<typeof SQLite.Factory>;
let module: unknown;
let sqlite3: Sqlite;

beforeAll(async () => {
  if (typeof globalThis.navigator === 'undefined') Object.defineProperty(globalThis, 'navigator', { value: {}, configurable: true });
  Object.defineProperty(globalThis.navigator, 'locks', { value: new Locks(), configurable: true });
  const require = createRequire(import.meta.url);
  const wasmBinary = readFileSync(require.resolve('@journeyapps/wa-sqlite/dist/wa-sqlite-async.wasm'));
  module = await SQLiteAsyncFactory({ wasmBinary });
  sqlite3 = SQLite.Factory(module as never);
});

let databases = 0;

// A back-end of each kind on a fresh IndexedDB database, registered under its own name.
async function backEnds(limits: { windowBytes: number; keptBlocks: number }) {
  databases += 1;
  const plain = await (BatchAtomic as unknown as { IDBBatchAtomicVFS: { create(name: string, module: unknown, options: object): Promise<unknown> } })
    .IDBBatchAtomicVFS.create(`plain-${databases}`, module, { idbName: `plain-${databases}` });
  const ahead = await ReadAheadVFS.build(`ahead-${databases}`, module, { idbName: `ahead-${databases}` }, limits);
  sqlite3.vfs_register(plain as never, false);
  sqlite3.vfs_register(ahead as never, false);
  return [`plain-${databases}`, `ahead-${databases}`];
}

async function rows(db: number, sql: string): Promise<unknown[][]> {
  const found: unknown[][] = [];
  await sqlite3.exec(db, sql, (row) => found.push([...row]));
  return found;
}

type Step =
  | { kind: 'insert'; id: number; size: number }
  | { kind: 'delete'; id: number }
  | { kind: 'grow'; id: number; size: number }
  | { kind: 'rolledBack'; id: number; size: number }
  | { kind: 'reopen'; exclusive: boolean }
  | { kind: 'read' };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('insert' as const), id: fc.integer({ min: 0, max: 40 }), size: fc.integer({ min: 0, max: 20_000 }) }),
  fc.record({ kind: fc.constant('delete' as const), id: fc.integer({ min: 0, max: 40 }) }),
  fc.record({ kind: fc.constant('grow' as const), id: fc.integer({ min: 0, max: 40 }), size: fc.integer({ min: 0, max: 20_000 }) }),
  fc.record({ kind: fc.constant('rolledBack' as const), id: fc.integer({ min: 0, max: 40 }), size: fc.integer({ min: 0, max: 20_000 }) }),
  // The app's owner keeps the file locked: its kept blocks live across transactions, so that is the common case.
  fc.record({ kind: fc.constant('reopen' as const), exclusive: fc.integer({ min: 0, max: 4 }).map((n) => n > 0) }),
  fc.constant<Step>({ kind: 'read' }),
);

describe('reading the database file ahead', () => {
  it('reads what the plain back-end reads, through writes, rollbacks, reopening and a full store of blocks', async () => {
    await fc.assert(fc.asyncProperty(fc.array(step, { minLength: 5, maxLength: 40 }), async (steps) => {
      // A small window and few kept blocks, so that reads ahead and evictions happen within a few steps.
      const names = await backEnds({ windowBytes: 8 * 4096, keptBlocks: 96 });
      const open = (vfs: string) => sqlite3.open_v2('tavrin.db', SQLite.SQLITE_OPEN_CREATE | SQLite.SQLITE_OPEN_READWRITE, vfs);
      // One call into SQLite at a time: the asynchronous build is never entered twice at once.
      const each = async <T>(work: (item: number) => Promise<T>, items: number[]): Promise<T[]> => {
        const results: T[] = [];
        for (const item of items) results.push(await work(item));
        return results;
      };
      const openAll = () => each((index) => open(names[index]), [0, 1]);
      const both = (sql: string) => each((db) => sqlite3.exec(db, sql), dbs);
      // A page cache of four pages (a transaction's dirty pages stay in memory beyond it, not spilled): nearly every read reaches the back-end.
      let dbs = await openAll();
      await both('PRAGMA cache_size = 4; PRAGMA cache_spill = OFF; PRAGMA locking_mode = EXCLUSIVE');
      await both('CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, body TEXT)');
      for (const next of steps) {
        if (next.kind === 'insert') await both(`INSERT OR REPLACE INTO t VALUES (${next.id}, printf('%.*c', ${next.size}, char(65 + ${next.size} % 20)))`);
        if (next.kind === 'delete') await both(`DELETE FROM t WHERE id = ${next.id}`);
        if (next.kind === 'grow') await both(`UPDATE t SET body = body || printf('%.*c', ${next.size}, char(98 + ${next.size} % 20)) WHERE id = ${next.id} AND length(body) < 40000`);
        if (next.kind === 'rolledBack') await both(`BEGIN; INSERT OR REPLACE INTO t VALUES (${next.id}, printf('%.*c', ${next.size}, 'z')); ROLLBACK;`);
        if (next.kind === 'reopen') {
          await each((db) => sqlite3.close(db), dbs);
          dbs = await openAll();
          await both('PRAGMA cache_size = 4; PRAGMA cache_spill = OFF');
          if (next.exclusive) await both('PRAGMA locking_mode = EXCLUSIVE');
        }
        // Whole bodies: a length or an end alone is read without the pages between.
        const [plain, ahead] = await each((db) => rows(db, 'SELECT id, body FROM t ORDER BY id'), dbs);
        expect(ahead).toEqual(plain);
      }
      const [plainCheck, aheadCheck] = await each((db) => rows(db, 'PRAGMA integrity_check'), dbs);
      expect([plainCheck, aheadCheck]).toEqual([[['ok']], [['ok']]]);
      await each((db) => sqlite3.close(db), dbs);
    }), { numRuns: 20 });
  }, 300_000);

  it('keeps its blocks across transactions until another connection commits to the file', async () => {
    // Two back-ends on one IndexedDB database: two windows' workers on the same file, neither keeping the lock.
    databases += 1;
    const idbName = `shared-${databases}`;
    const connect = async (side: string) => {
      sqlite3.vfs_register(await ReadAheadVFS.build(`${idbName}-${side}`, module, { idbName }) as never, false);
      return sqlite3.open_v2('tavrin.db', SQLite.SQLITE_OPEN_CREATE | SQLite.SQLITE_OPEN_READWRITE, `${idbName}-${side}`);
    };
    const first = await connect('first');
    const second = await connect('second');
    // A page cache of a few pages: what is read comes from the back-end, kept or not.
    for (const db of [first, second]) await sqlite3.exec(db, 'PRAGMA cache_size = 4');
    await sqlite3.exec(first, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO t SELECT i, printf('%.*c', 2000, 'a') FROM n;");
    const readAhead = vi.spyOn(ReadAheadVFS.prototype as unknown as { readAhead(...args: unknown[]): Promise<void> }, 'readAhead');
    const body = (db: number) => rows(db, "SELECT count(*), sum(length(body)), sum(body LIKE 'b%') FROM t");

    // Its own commits leave what it keeps good: reading again asks the storage for nothing.
    expect(await body(first)).toEqual([[100, 200_000, 0]]);
    expect(await body(first)).toEqual([[100, 200_000, 0]]);
    expect(readAhead).not.toHaveBeenCalled();

    // The other connection's commit: every block is read anew, so the change is seen.
    expect(await body(second)).toEqual([[100, 200_000, 0]]);
    await sqlite3.exec(second, "UPDATE t SET body = printf('%.*c', 3000, 'b') WHERE id % 2 = 0");
    readAhead.mockClear();
    expect(await body(first)).toEqual([[100, 250_000, 50]]);
    expect(readAhead).toHaveBeenCalled();
    readAhead.mockRestore();
    for (const db of [first, second]) await sqlite3.close(db);
  }, 60_000);

  it('stores a transaction\'s pending mark before any of its blocks, and drops it at the commit or the rollback', async () => {
    databases += 1;
    const idbName = `pending-${databases}`;
    // Few blocks kept, so that reading back what a transaction wrote hands its blocks to the storage.
    sqlite3.vfs_register(await ReadAheadVFS.build(idbName, module, { idbName }, { windowBytes: 2 * 4096, keptBlocks: 4 }) as never, false);
    const db = await sqlite3.open_v2('tavrin.db', SQLite.SQLITE_OPEN_CREATE | SQLite.SQLITE_OPEN_READWRITE, idbName);
    // A page cache of a few pages that spills: a long transaction writes blocks long before its commit.
    await sqlite3.exec(db, 'PRAGMA cache_size = 4; PRAGMA locking_mode = EXCLUSIVE; CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)');
    // What the storage holds, read from a connection of its own: the file's mark and its newest block version.
    const stored = async () => {
      const idb = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open(idbName);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const read = <T>(store: string, query: (objects: IDBObjectStore) => IDBRequest<T>) => new Promise<T>((resolve, reject) => {
        const request = query(idb.transaction(store).objectStore(store));
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const [metadata] = await read('metadata', (objects) => objects.getAll()) as { pendingVersion?: number; version: number }[];
      const blocks = await read('blocks', (objects) => objects.getAll()) as { version: number }[];
      idb.close();
      return { pending: metadata.pendingVersion !== undefined, newer: blocks.some((block) => block.version < metadata.version) };
    };
    const spill = (id: number) => sqlite3.exec(db, `WITH RECURSIVE n(i) AS (SELECT ${id} UNION ALL SELECT i + 1 FROM n WHERE i < ${id + 39})
      INSERT INTO t SELECT i, printf('%.*c', 2000, 'p') FROM n`);

    for (const end of ['COMMIT', 'ROLLBACK']) {
      await sqlite3.exec(db, 'BEGIN');
      await spill(end === 'COMMIT' ? 1 : 1001);
      await rows(db, 'SELECT sum(length(body)) FROM t');
      // Blocks of the transaction under way are stored only with its mark, which a crash now would find.
      const during = await stored();
      expect(during.newer).toBe(true);
      expect(during.pending).toBe(true);
      await sqlite3.exec(db, end);
      expect(await stored()).toEqual({ pending: false, newer: false });
    }
    expect(await rows(db, 'SELECT count(*), sum(length(body)) FROM t')).toEqual([[40, 80_000]]);
    await sqlite3.close(db);
  });

  it('reads a file it did not write a window of blocks per request', async () => {
    const names = await backEnds({ windowBytes: 1 << 20, keptBlocks: 16_384 });
    const base = Object.getPrototypeOf(ReadAheadVFS.prototype) as { jRead(...args: unknown[]): Promise<number> };
    const reads = new Map<unknown, number>();
    const plainRead = base.jRead;
    vi.spyOn(base, 'jRead').mockImplementation(function counted(this: unknown, ...args: unknown[]) {
      reads.set(this, (reads.get(this) ?? 0) + 1);
      return plainRead.apply(this, args);
    });
    const counts: number[] = [];
    for (const name of names) {
      const writer = await sqlite3.open_v2('tavrin.db', SQLite.SQLITE_OPEN_CREATE | SQLite.SQLITE_OPEN_READWRITE, name);
      await sqlite3.exec(writer, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO t SELECT i, printf('%.*c', 2000, 'w') FROM n;");
      await sqlite3.close(writer);
      reads.clear();
      const reader = await sqlite3.open_v2('tavrin.db', SQLite.SQLITE_OPEN_READWRITE, name);
      expect(await rows(reader, 'SELECT count(*), sum(length(body)) FROM t')).toEqual([[300, 600_000]]);
      await sqlite3.close(reader);
      counts.push([...reads.values()].reduce((total, count) => total + count, 0));
    }
    const [plain, ahead] = counts;
    // About 150 blocks: the plain back-end asks for each; this one asks for none (it reads windows of its own).
    expect(plain).toBeGreaterThan(100);
    expect(ahead).toBeLessThan(5);
  });
});
