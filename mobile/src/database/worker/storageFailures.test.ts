import 'fake-indexeddb/auto';
import * as BatchAtomic from '@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js';
import { beforeAll, describe, expect, it } from 'vitest';
import { meansStorageFull, takeStorageReason, watchStorageFailures } from './storageFailures';

// The database back-end's own queue of IndexedDB work, on a fresh database of blocks and metadata.
interface Queue {
  q(work: (stores: Record<string, IDBObjectStore>) => unknown, mode?: 'ro' | 'rw'): Promise<unknown>;
  sync(durable: boolean): Promise<void>;
}
const { IDBContext } = BatchAtomic as unknown as { IDBContext: { create(name: string): Promise<Queue> } };
let databases = 0;
const freshQueue = () => IDBContext.create(`failures-${(databases += 1)}`);

// The storage under the store fails its `method` (storeRecord, getValue) after `done` calls that succeed, with
// `error`, as a browser's database does when it has no room for a record (IndexedDB in Node never runs out).
function failAfter(store: IDBObjectStore, method: 'storeRecord' | 'getValue', done: number, error: DOMException): void {
  const raw = (store as unknown as { _rawObjectStore: Record<string, (...args: unknown[]) => unknown> })._rawObjectStore;
  const original = raw[method];
  let calls = 0;
  raw[method] = function failing(this: unknown, ...args: unknown[]) {
    calls += 1;
    if (calls <= done) return original.apply(this, args);
    raw[method] = original;
    throw error;
  };
}

const block = (offset: number) => ({ path: '/tavrin.db', offset: -offset, version: 0, data: new Uint8Array(16) });

beforeAll(() => {
  watchStorageFailures();
});

describe('the reason a write of the database file failed', () => {
  it.each([
    { failure: 'a block refused with a bare UnknownError (a full disk, as WebKit says it)', error: new DOMException('Unable to store record in object store', 'UnknownError'), full: true },
    { failure: 'a block refused for an exhausted quota', error: new DOMException('Quota exceeded', 'QuotaExceededError'), full: true },
    { failure: 'a block refused with a message saying the disk is full', error: new DOMException('No space left on device', 'UnknownError'), full: true },
    { failure: 'a block refused as badly formed', error: new DOMException('The data is invalid', 'DataError'), full: false },
  ])('$failure, with more blocks queued behind it: full $full', async ({ error, full }) => {
    const queue = await freshQueue();
    takeStorageReason();
    // A long write: several blocks in one transaction, the second refused; the back-end aborts the transaction at
    // each failed request, those the first abort cancelled included.
    await queue.q(({ blocks }) => {
      failAfter(blocks, 'storeRecord', 1, error);
      for (const offset of [0, 4096, 8192, 12288]) void (blocks.put(block(offset)) as unknown as Promise<unknown>).catch(() => undefined);
    }, 'rw');
    await expect(queue.sync(true)).rejects.toThrow('transaction aborted');
    expect(meansStorageFull(takeStorageReason())).toBe(full);
  });

  it('tells a write transaction aborted without any error (a full disk met at the commit) as full, a read failing with a bare UnknownError not', async () => {
    const queue = await freshQueue();
    takeStorageReason();
    await queue.q((stores) => {
      (stores.blocks as unknown as { transaction: IDBTransaction }).transaction.abort();
    }, 'rw').catch(() => undefined);
    await queue.sync(true).catch(() => undefined);
    expect(meansStorageFull(takeStorageReason())).toBe(true);

    const reading = await freshQueue();
    await reading.q(({ blocks }) => {
      failAfter(blocks, 'getValue', 0, new DOMException('Unable to read', 'UnknownError'));
      void (blocks.get(['/tavrin.db', 0, 0]) as unknown as Promise<unknown>).catch(() => undefined);
    }, 'ro');
    await reading.sync(true).catch(() => undefined);
    expect(meansStorageFull(takeStorageReason())).toBe(false);
  });

  it('lets an ended transaction be aborted again without throwing, as the back-end does for each cancelled request', async () => {
    const queue = await freshQueue();
    let ended: IDBTransaction | null = null;
    await queue.q(({ blocks }) => {
      ended = (blocks as unknown as { transaction: IDBTransaction }).transaction;
      void blocks.put(block(0));
    }, 'rw');
    await queue.sync(true);
    expect(() => ended?.abort()).not.toThrow();
    takeStorageReason();
  });
});
