import { beforeAll, describe, expect, it } from 'vitest';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n';
import { parseScheduler, serializeScheduler } from '@/formats';
import type { DocumentRecord } from '@/records';
import { sha256Hex } from '@/storage/randomness';
import type { StringStore } from '@/storage/stringStore';
import { changeBookCover, moveDocumentGuarded, removeToTrash, saveBookInfo } from './book/libraryOperations';
import { createOperationGuard } from './book/operationGuard';
import { createHomeBook } from './home/createHomeBook';
import { saveSchedulerChange } from './home/widgets/SchedulerHomeWidget';
import { loadLatestScheduler } from './home/widgets/schedulerSummary';
import { loadReading } from './book/loadReading';
import { type BookLockReader, loadHome } from './loadHome';
import { loadRecentWriting } from './recent/useRecentWriting';

const fixture = useContentFixture();
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3, 4]);

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

function memoryPreferences(initial: Record<string, string> = {}): StringStore & { values: Map<string, string> } {
  const values = new Map(Object.entries(initial));
  return {
    values,
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => void values.set(key, value),
    remove: async (key) => void values.delete(key),
  };
}

const documentOf = (id: string, bookId: string, more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id, bookId, title: id, body: `Body of ${id}.`, imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

const locksOf = (protectedIds: string[], unlocked: string[] = []): BookLockReader => ({
  protectedBookIds: async () => protectedIds,
  isUnlocked: (id) => unlocked.includes(id),
});

describe('creating a book', () => {
  it('stores the trimmed title and description, the cover as an attachment and the presentation', async () => {
    const { store } = fixture();
    const preferences = memoryPreferences();
    const id = await createHomeBook(async () => store, { title: '  Salt and Iron ', subtitle: ' Letters ', image: { bytes: PNG, mimeType: 'image/png' } }, preferences);
    const book = await store.getBook(id);
    expect(book).toMatchObject({ id, title: 'Salt and Iron', description: 'Letters' });
    expect(book?.coverAttachmentId).toMatch(/^[0-9a-f]{64}$/);
    expect((await store.getAttachmentContent(book?.coverAttachmentId ?? ''))?.mimeType).toBe('image/png');
    expect(preferences.values.get(`home.book-presentation.${id}`)).toBe('cover');
  });

  it('refuses a blank title before anything is stored', async () => {
    const { store, database } = fixture();
    const preferences = memoryPreferences();
    await expect(createHomeBook(async () => store, { title: '   ', subtitle: 'x', image: { bytes: PNG, mimeType: 'image/png' } }, preferences))
      .rejects.toThrow('empty-title');
    expect(await database.getFirstAsync('SELECT 1 AS found FROM books')).toBeUndefined();
    expect(await database.getFirstAsync('SELECT 1 AS found FROM attachments')).toBeUndefined();
    expect(preferences.values.size).toBe(0);
  });

  it.each([
    ['a new cover image is discarded again', false],
    ['a cover image stored before stays', true],
  ])('when the book cannot be saved, %s and the presentation is forgotten', async (_case, storedBefore) => {
    const { store, database } = fixture();
    const preferences = memoryPreferences();
    if (storedBefore) await store.saveAttachment(PNG, 'image/png');
    const failing = Object.assign(Object.create(store) as typeof store, {
      saveBook: async () => {
        throw new Error('disk full');
      },
    });
    await expect(createHomeBook(async () => failing, { title: 'Doomed', subtitle: '', image: { bytes: PNG, mimeType: 'image/png' } }, preferences))
      .rejects.toThrow('disk full');
    // A discarded image is left to the attachment clean-up; one stored before is not touched.
    const row = await database.getFirstAsync<{ discarded_at: string | null }>('SELECT discarded_at FROM attachments WHERE content_hash = ?', [await sha256Hex(PNG)]);
    expect(row?.discarded_at === null).toBe(storedBefore);
    expect(await store.listBooks()).toEqual([]);
    expect([...preferences.values.keys()]).toEqual([]);
  });
});

describe('library operations on the content store', () => {
  it.each([
    ['a missing document', 'nope', 'book-2', locksOf([]), 'CONTENT_NOT_FOUND'],
    ['a missing book', 'doc-1', 'nope', locksOf([]), 'CONTENT_NOT_FOUND'],
    ['a book with a PIN that is locked', 'doc-1', 'book-2', locksOf(['book-2']), 'BOOK_LOCKED'],
  ])('moving into %s fails and leaves the document where it was', async (_case, documentId, target, locks, error) => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    await store.saveDocument(documentOf('doc-1', 'book-1'));
    await expect(moveDocumentGuarded(store, locks, documentId, target)).rejects.toThrow(error);
    expect((await store.getDocument('doc-1'))?.bookId).toBe('book-1');
  });

  it('moves a document into an unlocked book with a PIN', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await seedBook(context, 'book-2');
    await store.saveDocument(documentOf('doc-1', 'book-1'));
    await moveDocumentGuarded(store, locksOf(['book-2'], ['book-2']), 'doc-1', 'book-2');
    expect((await store.getDocument('doc-1'))?.bookId).toBe('book-2');
  });

  it('trashes a document and restores it; trashing a book takes its documents', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('doc-1', 'book-1'));
    await store.saveDocument(documentOf('doc-2', 'book-1'));
    await removeToTrash(store, 'document', 'doc-1');
    expect((await store.listDocumentSummaries('book-1')).map((summary) => summary.id)).toEqual(['doc-2']);
    await store.restoreDocument('doc-1');
    expect((await store.listDocumentSummaries('book-1')).map((summary) => summary.id).sort()).toEqual(['doc-1', 'doc-2']);
    await removeToTrash(store, 'book', 'book-1');
    expect(await store.getBook('book-1')).toBeUndefined();
    expect(await store.listDocumentSummaries()).toEqual([]);
  });

  it('saves book information trimmed, and a blank title changes nothing', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1', 'Old');
    await saveBookInfo(store, 'book-1', '   ', 'ignored');
    expect(await store.getBook('book-1')).toMatchObject({ title: 'Old', description: '', updatedAt: T0 });
    await saveBookInfo(store, 'book-1', ' New ', ' About it ');
    const book = await store.getBook('book-1');
    expect(book).toMatchObject({ title: 'New', description: 'About it' });
    expect(Date.parse(book?.updatedAt ?? '')).toBeGreaterThan(Date.parse(T0));
  });

  it('changes a cover from a pick, keeps it on a cancelled pick and removes it on reset', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    const picked = { bytes: PNG, mimeType: 'image/png', previewUri: 'blob:preview', width: 30, height: 40 };
    await changeBookCover(store, 'book-1', false, async () => picked as never);
    const cover = (await store.getBook('book-1'))?.coverAttachmentId;
    expect(cover).toMatch(/^[0-9a-f]{64}$/);
    await changeBookCover(store, 'book-1', false, async () => undefined);
    expect((await store.getBook('book-1'))?.coverAttachmentId).toBe(cover);
    await changeBookCover(store, 'book-1', true, async () => {
      throw new Error('a reset does not pick');
    });
    expect((await store.getBook('book-1'))?.coverAttachmentId).toBeUndefined();
  });
});

describe('the operation guard', () => {
  it('runs one operation at a time, clears the notice first, reloads after each and reports a failure', async () => {
    const events: string[] = [];
    const guard = createOperationGuard({
      setBusy: (busy) => events.push(`busy:${busy}`),
      setNotice: (notice) => events.push(`notice:${notice}`),
      reload: async () => events.push('reload'),
    });
    let release: () => void = () => undefined;
    const first = guard(() => new Promise<string>((resolve) => {
      release = () => resolve('done');
    }));
    let secondRan = false;
    expect(await guard(async () => {
      secondRan = true;
    })).toBe(false);
    expect(secondRan).toBe(false);
    release();
    expect(await first).toBe('done');
    expect(events).toEqual(['busy:true', 'notice:null', 'reload', 'busy:false']);

    events.length = 0;
    expect(await guard(async () => {
      throw new Error('boom');
    })).toBe(false);
    expect(events).toEqual(['busy:true', 'notice:null', 'notice:reading.error', 'reload', 'busy:false']);
  });
});

describe('loading the home', () => {
  const abort = () => new AbortController().signal;

  it.each([
    ['the account value wins while it is shared', { recentDaysSyncEnabled: true, recentDays: 14 }, '5', 14, '14', 'true'],
    ['an unsupported device value falls back to 3', { recentDaysSyncEnabled: false }, '5', 3, '5', 'false'],
    ['a supported device value is kept', {}, '7', 7, '7', 'false'],
  ] as const)('recent days: %s', async (_case, account, stored, days, storedAfter, syncFlag) => {
    const { store } = fixture();
    await store.saveUserPreferences(account);
    const preferences = memoryPreferences({ 'writing.recent-days': stored });
    const home = await loadHome(async () => store, abort(), { locks: locksOf([]), preferences });
    expect(home.recentDays).toBe(days);
    expect(preferences.values.get('writing.recent-days')).toBe(storedAfter);
    expect(preferences.values.get('writing.recent-days.account-sync')).toBe(syncFlag);
  });

  it('shows an unlocked book with a PIN as locked but lists its writing; a locked one hides it', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'open');
    await seedBook(context, 'pin');
    await store.saveDocument(documentOf('doc-open', 'open'));
    await store.saveDocument(documentOf('doc-pin', 'pin', { updatedAt: '2026-03-02T09:00:00.000Z' }));
    const preferences = memoryPreferences({ 'home.book-presentation.open': 'list' });
    const now = () => new Date('2026-03-02T12:00:00.000Z');
    const unlocked = await loadHome(async () => store, abort(), { locks: locksOf(['pin'], ['pin']), preferences, now });
    const shelf = (books: typeof unlocked.books) => books.map((book) => [book.id, book.locked, book.presentation, book.documentCount]).sort();
    expect(shelf(unlocked.books)).toEqual([['open', false, 'list', 1], ['pin', true, 'cover', 1]]);
    expect(unlocked.recent.map((document) => document.id)).toEqual(['doc-pin', 'doc-open']);
    expect([unlocked.recentCount, unlocked.documentCount]).toEqual([2, 2]);
    const locked = await loadHome(async () => store, abort(), { locks: locksOf(['pin']), preferences, now });
    expect(locked.recent.map((document) => document.id)).toEqual(['doc-open']);
    expect([locked.recentCount, locked.documentCount, locked.activity.length]).toEqual([1, 2, 2]);
  });

  it('reads the newest recent documents of open books and counts the rest; older writing is left out', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'b1');
    await seedBook(context, 'b2');
    // Local times, as recent days are counted from local midnight.
    const day = (n: number, hour = 9) => new Date(2026, 2, n, hour).toISOString();
    for (const [id, book, time] of [['old', 'b1', day(1)], ['r1', 'b1', day(8)], ['r2', 'b2', day(9)], ['r3', 'b1', day(9, 12)], ['r4', 'b2', day(10)], ['r5', 'b1', day(10, 8)]]) {
      await store.saveDocument(documentOf(id, book, { updatedAt: time }));
    }
    const services = { locks: locksOf([]), preferences: memoryPreferences({ 'writing.recent-days': '7' }), now: () => new Date(day(10, 12)) };
    const home = await loadHome(async () => store, abort(), services);
    expect(home.recent.map((document) => [document.id, document.bookTitle])).toEqual([['r4', 'Book b2'], ['r5', 'Book b1'], ['r3', 'Book b1']]);
    expect([home.recentCount, home.documentCount]).toEqual([5, 6]);
    const page = await loadRecentWriting(async () => store, abort(), 4, services);
    expect([page.documents.map((document) => document.id), page.total]).toEqual([['r4', 'r5', 'r3', 'r2'], 5]);
    const three = await loadRecentWriting(async () => store, abort(), 4, { ...services, preferences: memoryPreferences({ 'writing.recent-days': '1' }) });
    expect([three.documents.map((document) => document.id), three.total]).toEqual([['r4', 'r5'], 2]);
  });

  it('reads a document alone with its own book\'s documents only', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'b1');
    await seedBook(context, 'b2');
    await store.saveDocument(documentOf('a', 'b1'));
    await store.saveDocument(documentOf('b', 'b1'));
    await store.saveDocument(documentOf('other', 'b2'));
    const reading = await loadReading(async () => store, false, 'a', abort(), undefined, {
      locks: locksOf([]), preferences: memoryPreferences(), coverUri: async () => undefined,
    });
    expect(reading.documents.map((document) => document.id).sort()).toEqual(['a', 'b']);
    expect(reading.documents.find((document) => document.id === 'a')?.body).toBe('Body of a.');
  });

  it('stops with an AbortError once the screen query is cancelled', async () => {
    const { store } = fixture();
    const controller = new AbortController();
    controller.abort();
    await expect(loadHome(async () => store, controller.signal, { locks: locksOf([]), preferences: memoryPreferences() }))
      .rejects.toMatchObject({ name: 'AbortError', message: 'Screen query cancelled' });
  });
});

describe('the latest scheduler widget', () => {
  const body = serializeScheduler({ dates: ['2026-03-01'], tasks: [{ id: 't1', date: '2026-03-01', text: 'Call the printer', done: false }], extra: [] });
  const toggle = (model: ReturnType<typeof parseScheduler> & object) => ({ ...model, tasks: model.tasks.map((task) => ({ ...task, done: !task.done })) });

  it('saves a ticked task over the document it read', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('plan', 'book-1', { body }));
    const latest = await loadLatestScheduler(store, []);
    expect(latest?.model.tasks.map((task) => task.done)).toEqual([false]);
    await saveSchedulerChange(store, latest!, toggle);
    expect(parseScheduler((await store.getDocument('plan'))?.body ?? '')?.tasks.map((task) => task.done)).toEqual([true]);
  });

  it('refuses to write over an edit made elsewhere after it read the scheduler', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1');
    await store.saveDocument(documentOf('plan', 'book-1', { body }));
    const latest = await loadLatestScheduler(store, []);
    const edited = serializeScheduler({ ...parseScheduler(body)!, tasks: [{ id: 't2', date: '2026-03-02', text: 'Written in the editor', done: false }] });
    await store.saveDocument({ ...(await store.getDocument('plan'))!, body: edited, updatedAt: '2026-03-01T10:00:00.000Z' });
    await expect(saveSchedulerChange(store, latest!, toggle)).rejects.toThrow('EDIT_CHANGED_EXTERNALLY');
    expect((await store.getDocument('plan'))?.body).toBe(edited);
  });

  it('leaves out schedulers of books with a PIN', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'secret');
    await store.saveDocument(documentOf('plan', 'secret', { body }));
    expect(await loadLatestScheduler(store, ['secret'])).toBeNull();
  });
});
