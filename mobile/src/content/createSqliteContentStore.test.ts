import { describe, expect, it, vi } from 'vitest';
import type { DatabaseHandle } from '@/database';
import { createContentStoreFactory } from './createSqliteContentStore';
import { SqliteContentStore } from './SqliteContentStore';
import { writeDocument } from './documentWrite';
import { BOOK, plainDocument } from './editorTesting';
import { DEVICE, REPLICA, seedBook, useContentFixture } from './testing';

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
