import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { type JournalRow, openRecoveryJournal } from './recoveryJournal';
import { isDiskFullError } from './sqliteError';

const REPLICA = 'library:journal-test';
const rowOf = (record: string | Uint8Array, sequence: number | null, more: Partial<JournalRow> = {}): JournalRow => ({
  replicaKey: REPLICA, documentId: 'doc-1', sessionId: 'v2-1-a', sequence, record, ...more,
});
const records = async (journal: ReturnType<typeof openRecoveryJournal>) =>
  (await journal.list(REPLICA, 'doc-1')).map((row) => row.record);

describe('recovery journal', () => {
  it('keeps texts and bytes apart per replica, document and session', async () => {
    const journal = openRecoveryJournal(new IDBFactory());
    const bytes = new Uint8Array([123, 34, 97, 34, 125]);
    await journal.put(rowOf('{"text":1}', 1));
    await journal.put(rowOf(bytes, 1, { sessionId: 'v2-2-b' }));
    await journal.put(rowOf('other replica', 1, { replicaKey: 'library:other' }));
    await journal.put(rowOf('other document', 1, { documentId: 'doc-2' }));
    await journal.put(rowOf('a document whose id begins the same', 1, { documentId: 'doc-10' }));
    expect(await records(journal)).toEqual(['{"text":1}', bytes]);
  });

  it.each([
    { name: 'a newer value replaces an older one', steps: [['put', 1, 'one'], ['put', 2, 'two']], kept: 'two' },
    { name: 'an older value never replaces a newer one', steps: [['put', 3, 'three'], ['put', 2, 'two']], kept: 'three' },
    { name: 'a clear after an older save keeps a newer value', steps: [['put', 3, 'three'], ['clear', 2]], kept: 'three' },
    { name: 'a clear after the save of that value removes it', steps: [['put', 3, 'three'], ['clear', 3]], kept: null },
    { name: 'a clear after a later save removes it', steps: [['put', 3, 'three'], ['clear', 5]], kept: null },
    { name: 'a copy written outside the order is replaced by any value', steps: [['put', null, 'kept'], ['put', 1, 'one']], kept: 'one' },
    { name: 'and is removed by any clear', steps: [['put', null, 'kept'], ['clear', 1]], kept: null },
    { name: 'a copy outside the order replaces an ordered one', steps: [['put', 4, 'four'], ['put', null, 'kept']], kept: 'kept' },
    { name: 'a clear without a sequence removes a newer value', steps: [['put', 9, 'nine'], ['clear', null]], kept: null },
  ] as const)('$name', async ({ steps, kept }) => {
    const journal = openRecoveryJournal(new IDBFactory());
    for (const [kind, sequence, record] of steps) {
      if (kind === 'put') await journal.put(rowOf(record ?? '', sequence));
      else await journal.clear(REPLICA, 'doc-1', 'v2-1-a', sequence ?? undefined);
    }
    expect(await records(journal)).toEqual(kept === null ? [] : [kept]);
  });

  it('tells a write that meets a full disk as the database does, and keeps what it held', async () => {
    const factory = new IDBFactory();
    const journal = openRecoveryJournal(factory);
    await journal.put(rowOf('first', 1));
    const put = IDBObjectStore.prototype.put;
    // The write meets a full disk as in WebKit: its transaction is aborted without an error.
    IDBObjectStore.prototype.put = function full(this: IDBObjectStore, ...args: Parameters<IDBObjectStore['put']>) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
    try {
      const failure = await journal.put(rowOf('second', 2)).catch((error: unknown) => error);
      expect(isDiskFullError(failure)).toBe(true);
    } finally {
      IDBObjectStore.prototype.put = put;
    }
    expect(await records(journal)).toEqual(['first']);
    await journal.put(rowOf('second', 2));
    expect(await records(journal)).toEqual(['second']);
  });

  it('forgets every row when the library is reset, and opens again after its database went away', async () => {
    const factory = new IDBFactory();
    const journal = openRecoveryJournal(factory);
    await journal.put(rowOf('one', 1));
    await journal.put(rowOf('two', 1, { replicaKey: 'library:other' }));
    await journal.clearAll();
    expect(await records(journal)).toEqual([]);
    expect(await journal.list('library:other', 'doc-1')).toEqual([]);
    await new Promise<void>((resolve, reject) => {
      const request = factory.deleteDatabase('tavrin.recoveries');
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error);
    });
    await journal.put(rowOf('after', 1));
    expect(await records(journal)).toEqual(['after']);
  });
});
