import { describe, expect, it, vi } from 'vitest';
import type { DatabaseHandle } from '@/database';
import { createContentStoreFactory } from './createSqliteContentStore';
import { SqliteContentStore } from './SqliteContentStore';
import { writeDocument } from './documentWrite';
import { BOOK, plainDocument } from './editorTesting';
import { DEVICE, REPLICA, recordingDatabase, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();

// A database that opens only when the test says so.
function slowDatabase(database: DatabaseHandle) {
  let open!: () => void;
  const opened = new Promise<void>((resolve) => { open = resolve; });
  const opener = vi.fn(async () => {
    await opened;
    return database;
  });
  return { opener, open };
}

describe('createSqliteContentStore', () => {
  it('keeps one store per replica and device; another pair replaces it', async () => {
    const create = createContentStoreFactory(async () => fixture().database, () => {});
    const kept = await create('library:a', 'device-1');
    expect(kept).toBeInstanceOf(SqliteContentStore);
    expect(await create('library:a', 'device-1')).toBe(kept);
    const otherDevice = await create('library:a', 'device-2');
    expect(otherDevice).not.toBe(kept);
    expect(await create('library:b', 'device-2')).not.toBe(otherDevice);
    // Only the last pair is kept.
    expect(await create('library:a', 'device-1')).not.toBe(kept);
    // The key is the pair itself, not a joined text that two pairs could share.
    const joined = await create('library:a:', 'b');
    expect(await create('library:a', ':b')).not.toBe(joined);
  });

  it('gives racing first calls one store', async () => {
    const { opener, open } = slowDatabase(fixture().database);
    const create = createContentStoreFactory(opener, () => {});
    const calls = [create('library:a', 'device-1'), create('library:a', 'device-1'), create('library:a', 'device-1')];
    open();
    const [first, ...rest] = await Promise.all(calls);
    for (const other of rest) expect(other).toBe(first);
    expect(opener).toHaveBeenCalledTimes(3);
  });

  it('tries the database again after a failed open', async () => {
    const database = fixture().database;
    const opener = vi.fn<() => Promise<DatabaseHandle>>()
      .mockRejectedValueOnce(new Error('database is locked'))
      .mockResolvedValue(database);
    const create = createContentStoreFactory(opener, () => {});
    await expect(create('library:a', 'device-1')).rejects.toThrow('database is locked');
    expect(await create('library:a', 'device-1')).toBeInstanceOf(SqliteContentStore);
  });

  it('makes a store whose failed writes go to the reporter unchanged, and whose successes do not', async () => {
    const { database, context } = fixture();
    await seedBook(context, BOOK);
    await database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, plainDocument()));
    const report = vi.fn();
    const store = await createContentStoreFactory(async () => database, report)(REPLICA, DEVICE);
    const failure = await store.archiveManuscript(plainDocument({ body: 'Changed meanwhile' })).catch((raised: unknown) => raised);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('MANUSCRIPT_CHANGED');
    expect(report.mock.calls).toEqual([['archiveManuscript', failure]]);
    const archived = await store.archiveManuscript(plainDocument());
    expect(archived.document.manuscript?.stage).toBe(1);
    expect(report).toHaveBeenCalledOnce();
  });
});

describe('reads shared while the library settles', () => {
  const readsOfBooks = (statements: readonly { sql: string }[]) => statements.filter((statement) => /FROM books b/.test(statement.sql)).length;

  it('answers calls made while the same read is in flight with it, and reads again once it has answered', async () => {
    const { context, database } = fixture();
    await seedBook(context, 'b1');
    const recording = recordingDatabase(database);
    const store = new SqliteContentStore(recording.database, REPLICA, DEVICE);
    const [first, second] = await Promise.all([store.listBooks(), store.listBooks(), store.getUserPreferences(), store.getUserPreferences()]);
    expect(second).toBe(first);
    expect(readsOfBooks(recording.statements)).toBe(1);
    expect(recording.statements.filter((statement) => /user_preferences/.test(statement.sql))).toHaveLength(1);
    await store.listBooks();
    expect(readsOfBooks(recording.statements)).toBe(2);
  });

  it('never answers a call made after a write began with a read sent before it', async () => {
    const { context, database } = fixture();
    await seedBook(context, 'b1');
    const recording = recordingDatabase(database);
    const store = new SqliteContentStore(recording.database, REPLICA, DEVICE);
    const before = store.listBooks();
    const saved = store.saveBook({ id: 'b2', title: 'Second', createdAt: '2026-03-01T09:00:00.000Z', updatedAt: '2026-03-01T09:00:00.000Z' });
    const after = store.listBooks();
    await saved;
    expect((await before).map((book) => book.id)).toEqual(['b1']);
    expect((await after).map((book) => book.id).sort()).toEqual(['b1', 'b2']);
  });
});
