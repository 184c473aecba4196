import fc from 'fast-check';
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { isDiskFullError } from '@/database';
import type { EditorV2Recovery } from '@/editor/drafts';
import { DOC, T1, T2, firstDraft, plainDocument, proseOf, seedDocument } from './editorTesting';
import { openRecoveryJournal } from './recoveryJournal';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, useContentFixture } from './testing';

const fixture = useContentFixture();

const recoveryOf = (sessionId: string, body: string, createdAt = T1): EditorV2Recovery => ({
  sessionId,
  documentId: DOC,
  baseRevision: 1,
  createdAt,
  snapshot: proseOf(body),
  document: plainDocument({ body, updatedAt: createdAt }),
});

describe('recovery journal', () => {
  it('gives back what it keeps, short or long, in any script, for each document and replica apart', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.string({ unit: fc.constantFrom('a', ' ', 'é', '한', '🙂', '\uD800', '\n', '"', '\\') }),
        fc.integer({ min: 0, max: 70_000 }),
        async (text, padding) => {
          const journal = openRecoveryJournal(new IDBFactory());
          // Records of 64 KiB and more are kept as their UTF-8.
          const recovery = recoveryOf('v2-1-a', text + 'x'.repeat(padding));
          await journal.put(REPLICA, recovery, 1);
          await journal.put('library:other', recoveryOf('v2-1-a', 'elsewhere'), 1);
          await journal.put(REPLICA, { ...recoveryOf('v2-1-b', 'other document'), documentId: 'doc-2', document: plainDocument({ id: 'doc-2' }) });
          expect(JSON.stringify(await journal.list(REPLICA, DOC))).toBe(JSON.stringify([recovery]));
        },
      ),
      { numRuns: 40 },
    );
  });

  it.each([
    { name: 'a newer value replaces an older one', steps: [['put', 1, 'one'], ['put', 2, 'two']], kept: 'two' },
    { name: 'an older value never replaces a newer one', steps: [['put', 3, 'three'], ['put', 2, 'two']], kept: 'three' },
    { name: 'a clear after an older save keeps a newer value', steps: [['put', 3, 'three'], ['clear', 2]], kept: 'three' },
    { name: 'a clear after the save of that value removes it', steps: [['put', 3, 'three'], ['clear', 3]], kept: null },
    { name: 'a clear after a later save removes it', steps: [['put', 3, 'three'], ['clear', 5]], kept: null },
    { name: 'a copy written outside the order is replaced by any value', steps: [['put', null, 'kept'], ['put', 1, 'one']], kept: 'one' },
    { name: 'and is removed by any clear', steps: [['put', null, 'kept'], ['clear', 1]], kept: null },
    { name: 'a clear without a sequence removes a newer value', steps: [['put', 9, 'nine'], ['clear', null]], kept: null },
  ] as const)('$name', async ({ steps, kept }) => {
    const journal = openRecoveryJournal(new IDBFactory());
    for (const [kind, sequence, body] of steps) {
      if (kind === 'put') await journal.put(REPLICA, recoveryOf('v2-1-a', body ?? ''), sequence ?? undefined);
      else await journal.clear(REPLICA, DOC, 'v2-1-a', sequence ?? undefined);
    }
    expect((await journal.list(REPLICA, DOC)).map((recovery) => recovery.document.body)).toEqual(kept === null ? [] : [kept]);
  });

  it('tells a write that meets a full disk as the database does', async () => {
    const factory = new IDBFactory();
    const journal = openRecoveryJournal(factory);
    await journal.put(REPLICA, recoveryOf('v2-1-a', 'first'), 1);
    const opened = await new Promise<IDBDatabase>((resolve) => {
      const request = factory.open('tavrin.recoveries');
      request.onsuccess = () => resolve(request.result);
    });
    const put = IDBObjectStore.prototype.put;
    // The write meets a full disk as in WebKit: its transaction is aborted without an error.
    IDBObjectStore.prototype.put = function full(this: IDBObjectStore, ...args: Parameters<IDBObjectStore['put']>) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
    try {
      const failure = await journal.put(REPLICA, recoveryOf('v2-1-a', 'second'), 2).catch((error: unknown) => error);
      expect(isDiskFullError(failure)).toBe(true);
    } finally {
      IDBObjectStore.prototype.put = put;
      opened.close();
    }
    expect((await journal.list(REPLICA, DOC)).map((recovery) => recovery.document.body)).toEqual(['first']);
  });
});

describe('recovery copies in the journal beside the database', () => {
  it('writes a copy while a long save holds the database, and lists it with the database\'s, newest of a session first', async () => {
    const { context, database } = fixture();
    const journal = openRecoveryJournal(new IDBFactory());
    const store = new SqliteContentStore(database, REPLICA, DEVICE, journal);
    await seedDocument(context);
    await store.saveEditorV2Draft(await firstDraft(plainDocument(), 'Typed'), null, undefined, undefined);
    // A copy written before the journal existed, in the database.
    await new SqliteContentStore(database, REPLICA, DEVICE).writeEditorV2Recovery(recoveryOf('v2-0-old', 'Old', T0));

    let release = () => undefined as void;
    const held = database.withExclusiveTransactionAsync(() => new Promise<void>((resolve) => {
      release = resolve;
    }));
    await store.writeEditorV2Recovery(recoveryOf('v2-1-a', 'While saving', T1), 1);
    release();
    await held;

    await store.writeEditorV2Recovery(recoveryOf('v2-0-old', 'Old, written again', T2), 1);
    expect((await store.listEditorV2Recoveries(DOC)).map((recovery) => recovery.document.body)).toEqual(['Old, written again', 'While saving']);
    // The session's own clear after a save leaves the database's copies; a discard removes both.
    await store.clearEditorV2Recovery(DOC, 'v2-0-old', 1);
    expect((await store.listEditorV2Recoveries(DOC)).map((recovery) => recovery.document.body)).toEqual(['While saving', 'Old']);
    await store.clearEditorV2Recovery(DOC, 'v2-0-old');
    await store.clearEditorV2Recovery(DOC, 'v2-1-a');
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([]);
  });
});
