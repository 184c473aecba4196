// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createResourceDiagnostics } from '@/monitoring';
import { LOCAL_CONTENT_WRITES, type LocalContentChange } from './observeLocalContentRepository';
import { type LocalContent, LocalContentProvider, createLocalContent, useLocalContent } from './LocalContentProvider';
import type { SqliteContentStore } from './SqliteContentStore';
import { writeDocument } from './documentWrite';
import { BOOK, plainDocument } from './editorTesting';
import { seedBook, useContentFixture } from './testing';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A stand-in repository: every write answers its arguments, `failing` makes the next call fail, and
// restoring a book restores its document through the store itself, as the real store does.
class FakeRepository {
  failing: Error | null = null;
  readonly calls: string[] = [];
  constructor() {
    for (const method of LOCAL_CONTENT_WRITES) {
      if (method !== 'restoreBook') Object.assign(this, { [method]: (...args: unknown[]) => this.answer(method, args) });
    }
  }
  private async answer(method: string, args: unknown[]) {
    this.calls.push(method);
    if (this.failing) throw this.failing;
    return args;
  }
  async restoreBook(bookId: string) {
    await (this as unknown as Fake).restoreDocument(`${bookId}-doc`);
    return this.answer('restoreBook', [bookId]);
  }
  getBook(bookId: string) {
    return this.answer('getBook', [bookId]);
  }
}

type Fake = FakeRepository & Record<string, (...args: unknown[]) => Promise<unknown>>;
const asStore = (fake: FakeRepository) => fake as unknown as SqliteContentStore;
const open = async (content: LocalContent) => (await content.getRepository()) as unknown as Fake;

function localContentOver(...repositories: FakeRepository[]) {
  const queue = [...repositories];
  const diagnostics = createResourceDiagnostics(true, () => {});
  const content = createLocalContent(async () => asStore(queue.length > 1 ? queue.shift()! : queue[0]), diagnostics);
  const heard: LocalContentChange[] = [];
  const unsubscribe = content.subscribe((change) => heard.push(change));
  return { content, heard, unsubscribe, diagnostics };
}

const book = { id: 'book-1', title: 'Book', createdAt: '', updatedAt: '' };

describe('write notifications', () => {
  it.each<[string, unknown[], LocalContentChange]>([
    ['saveUserPreferences', [{ activityTimeZone: 'UTC' }], { method: 'saveUserPreferences' }],
    ['saveBook', [book], { method: 'saveBook', bookId: 'book-1' }],
    ['saveChapterPlan', ['book-1', {}], { method: 'saveChapterPlan', bookId: 'book-1' }],
    ['saveDocument', [{ id: 'doc-1', bookId: 'book-1' }], { method: 'saveDocument' }],
    ['saveEditorV2Draft', [{}, null], { method: 'saveEditorV2Draft' }],
    ['archiveManuscript', [{ id: 'doc-1' }], { method: 'archiveManuscript' }],
    ['moveDocument', ['doc-1', 'book-2'], { method: 'moveDocument' }],
    ['deleteBook', ['book-1', undefined, 90], { method: 'deleteBook', bookId: 'book-1' }],
    ['deleteDocument', ['doc-1'], { method: 'deleteDocument' }],
    ['restoreDocument', ['doc-1'], { method: 'restoreDocument' }],
    ['purgeExpiredTrash', ['2026-01-01T00:00:00.000Z'], { method: 'purgeExpiredTrash' }],
    ['extendTrashRetention', [90], { method: 'extendTrashRetention' }],
    ['saveAttachment', [new Uint8Array([1]), 'image/png'], { method: 'saveAttachment' }],
  ])('tells every subscriber after %s, and passes its arguments and result through', async (method, args, change) => {
    const fake = new FakeRepository();
    const { content, heard } = localContentOver(fake);
    const second: LocalContentChange[] = [];
    content.subscribe((c) => second.push(c));
    const repository = await open(content);
    await expect(repository[method](...args)).resolves.toEqual(args);
    expect(heard).toEqual([change]);
    expect(second).toEqual([change]);
  });

  it('tells nothing after a read or a failed write, and raises the failure unchanged', async () => {
    const fake = new FakeRepository();
    const { content, heard } = localContentOver(fake);
    const repository = await open(content);
    await repository.getBook('book-1');
    fake.failing = new Error('Book does not exist');
    await expect(repository.deleteBook('book-1')).rejects.toBe(fake.failing);
    await expect(repository.saveBook(book)).rejects.toBe(fake.failing);
    expect(heard).toEqual([]);
    expect(fake.calls).toEqual(['getBook', 'deleteBook', 'saveBook']);
  });

  it('tells once of a write that runs other writes inside the store', async () => {
    const fake = new FakeRepository();
    const { content, heard } = localContentOver(fake);
    await (await open(content)).restoreBook('book-1');
    expect(fake.calls).toEqual(['restoreDocument', 'restoreBook']);
    expect(heard).toEqual([{ method: 'restoreBook', bookId: 'book-1' }]);
  });

  it('wraps each distinct repository once; a new repository gets its own wrapper', async () => {
    const first = new FakeRepository();
    const second = new FakeRepository();
    const { content, heard } = localContentOver(first, first, second);
    const wrapped = await open(content);
    expect(await open(content)).toBe(wrapped);
    const next = await open(content);
    expect(next).not.toBe(wrapped);
    expect(await open(content)).toBe(next);
    // The same operation read twice is the same function, and the wrapper still answers as the store.
    expect(wrapped.saveDocument).toBe(wrapped.saveDocument);
    expect((wrapped as unknown as FakeRepository).calls).toBe(first.calls);
    await wrapped.deleteDocument('doc-1');
    await next.deleteDocument('doc-2');
    expect(heard).toEqual([{ method: 'deleteDocument' }, { method: 'deleteDocument' }]);
    expect([first.calls, second.calls]).toEqual([['deleteDocument'], ['deleteDocument']]);
  });

  it('holds a "local-content" resource per subscription and stops telling after unsubscribing', async () => {
    const { content, heard, unsubscribe, diagnostics } = localContentOver(new FakeRepository());
    const listener = vi.fn();
    const once = content.subscribe(listener);
    const twice = content.subscribe(listener);
    expect(diagnostics.snapshot()['subscription:local-content']).toMatchObject({ active: 3, acquired: 3 });
    const repository = await open(content);
    await repository.deleteDocument('doc-1');
    expect(listener).toHaveBeenCalledTimes(2);
    once();
    once();
    await repository.deleteDocument('doc-1');
    expect(listener).toHaveBeenCalledTimes(3);
    twice();
    unsubscribe();
    await repository.deleteDocument('doc-1');
    expect(listener).toHaveBeenCalledTimes(3);
    expect(heard).toHaveLength(2);
    expect(diagnostics.snapshot()['subscription:local-content']).toMatchObject({ active: 0, released: 3 });
  });

  it('still tells the other subscribers and resolves the write when one listener fails', async () => {
    vi.useFakeTimers();
    try {
      const { content, heard } = localContentOver(new FakeRepository());
      const fault = new Error('listener fault');
      content.subscribe(() => {
        throw fault;
      });
      const after: LocalContentChange[] = [];
      content.subscribe((change) => after.push(change));
      await expect((await open(content)).deleteDocument('doc-1')).resolves.toBeDefined();
      expect([heard, after]).toEqual([[{ method: 'deleteDocument' }], [{ method: 'deleteDocument' }]]);
      // The listener's own fault is raised on its own, outside the write.
      expect(() => vi.runAllTimers()).toThrow(fault);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('write notifications of the content store', () => {
  const fixture = useContentFixture();

  it('tell of each write that succeeded and of none that failed', async () => {
    const { database, context, store } = fixture();
    await seedBook(context, BOOK);
    await database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, plainDocument()));
    const content = createLocalContent(async () => store);
    const heard: LocalContentChange[] = [];
    content.subscribe((change) => heard.push(change));
    const repository = await content.getRepository();
    await expect(repository.archiveManuscript(plainDocument({ title: 'Renamed meanwhile' }))).rejects.toThrow('MANUSCRIPT_CHANGED');
    expect(heard).toEqual([]);
    await repository.archiveManuscript(plainDocument());
    expect(await repository.listManuscriptSnapshots(plainDocument().id)).toHaveLength(1);
    await expect(repository.deleteBook('no-such-book')).rejects.toThrow('Book does not exist');
    await repository.deleteBook(BOOK);
    expect(await repository.listBooks()).toEqual([]);
    await expect(repository.restoreDocument(plainDocument().id))
      .rejects.toThrow('Document cannot be restored until its book is restored');
    expect(heard).toEqual([{ method: 'archiveManuscript' }, { method: 'deleteBook', bookId: BOOK }]);
  });
});

describe('LocalContentProvider', () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    host = document.body.appendChild(document.createElement('div'));
    root = createRoot(host);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    host.remove();
  });

  let seen: LocalContent | null = null;
  function Probe() {
    seen = useLocalContent();
    return null;
  }

  it('hands its subtree one feed that keeps its subscribers when the resolver changes', async () => {
    const first = new FakeRepository();
    const second = new FakeRepository();
    await act(async () => root.render(<LocalContentProvider getContentStore={async () => asStore(first)}><Probe /></LocalContentProvider>));
    const content = seen!;
    const heard: LocalContentChange[] = [];
    content.subscribe((change) => heard.push(change));
    await (await open(content)).deleteBook('book-1');
    await act(async () => root.render(<LocalContentProvider getContentStore={async () => asStore(second)}><Probe /></LocalContentProvider>));
    expect(seen).toBe(content);
    await (await open(content)).restoreBook('book-1');
    expect(heard).toEqual([{ method: 'deleteBook', bookId: 'book-1' }, { method: 'restoreBook', bookId: 'book-1' }]);
    expect([first.calls, second.calls]).toEqual([['deleteBook'], ['restoreDocument', 'restoreBook']]);
  });

  it('refuses a reader outside the provider', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      await expect(act(async () => root.render(<Probe />))).rejects.toThrow('useLocalContent must be used inside LocalContentProvider');
    } finally {
      logged.mockRestore();
    }
  });
});
