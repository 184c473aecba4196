// @vitest-environment happy-dom
// The views' models over a real content store: what one view writes the others show, one operation at a
// time per view, the error flag, and books that stop being available the moment they are locked.
import { act } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider } from '@/content';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { useTestRoot } from '@/testing/reactRoot';
import type { BookAccess } from './bookAccess';
import { type ResourceDocuments, useResourceDocuments } from './useResourceDocuments';
import { type ResourcesModel, useResources } from './useResources';

// The library is local and ready from the start, under one library identity.
vi.mock('@/sync/context/SyncProvider', () => ({ useSync: () => ({ ready: true, remoteContentRevision: 0, providerKind: null, connection: { kind: 'disconnected' } }) }));
vi.mock('@/identity', async (original) => ({ ...(await original<object>()), restoreCompletedMobileIdentity: async () => ({ id: 'library-1' }) }));

const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 20 });

// Book protection as the security store keeps it: protected books, unlocked ones, and listeners.
function bookLocks(protectedIds: string[]) {
  const unlocked = new Set<string>();
  const listeners = new Set<() => void>();
  const access: BookAccess = {
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    exists: async (id) => protectedIds.includes(id),
    isUnlocked: (id) => unlocked.has(id),
  };
  const change = (id: string, open: boolean) => {
    if (open) unlocked.add(id);
    else unlocked.delete(id);
    for (const listener of listeners) listener();
  };
  return { access, unlock: (id: string) => change(id, true), lock: (id: string) => change(id, false) };
}

const models: { first?: ResourcesModel; second?: ResourcesModel; library?: ResourceDocuments } = {};
function Views({ access }: { access: BookAccess }) {
  models.first = useResources(access);
  models.second = useResources(access);
  models.library = useResourceDocuments(access);
  return null;
}

async function open(access: BookAccess) {
  const store = fixture().store;
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => view.root.render(
    <QueryClientProvider client={client}>
      <LocalContentProvider getContentStore={async () => store}><Views access={access} /></LocalContentProvider>
    </QueryClientProvider>,
  ));
  await eventually(() => expect(models.first?.loading).toBe(false));
  return { first: () => models.first!, second: () => models.second!, library: () => models.library! };
}

beforeEach(() => localStorage.clear());

describe('useResources', () => {
  it('shows in every view what one view adds, and answers false to a second operation while one runs', async () => {
    const { first, second } = await open(bookLocks([]).access);
    let results: boolean[] = [];
    await act(async () => {
      results = await Promise.all([first().add({ kind: 'note', title: ' Atlas ', notes: 'maps' }), first().add({ kind: 'note', title: 'Other' })]);
    });
    expect(results).toEqual([true, false]);
    await eventually(() => expect(second().items).toEqual([expect.objectContaining({ title: 'Atlas', kind: 'note', notes: 'maps', location: '' })]));
    expect(first().error).toBeNull();
  });

  it('raises the error flag on a failure and clears it on the next success', async () => {
    const { first } = await open(bookLocks([]).access);
    let result: boolean | undefined;
    await act(async () => {
      result = await first().add({ kind: 'link', title: 'Local', address: 'file:///etc/hosts' });
    });
    expect(result).toBe(false);
    expect(first().error).toBe('Invalid resource URL');
    await act(async () => {
      result = await first().add({ kind: 'link', title: 'Maps', address: 'https://example.com/maps' });
    });
    expect(result).toBe(true);
    expect(first().error).toBeNull();
  });

  it('references a document once and then answers "existing"; a document of a locked book is refused', async () => {
    const { context, store } = fixture();
    await seedBook(context, 'open-book');
    await seedBook(context, 'secret-book');
    await store.saveDocument({ id: 'd1', bookId: 'open-book', title: 'One', body: '', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
    await store.saveDocument({ id: 'd2', bookId: 'secret-book', title: 'Two', body: '', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
    const { first } = await open(bookLocks(['secret-book']).access);
    const answers: unknown[] = [];
    for (const id of ['d1', 'd1', 'd2']) {
      await act(async () => {
        answers.push(await first().addDocument(id));
      });
    }
    expect(answers).toEqual(['added', 'existing', false]);
    expect(first().error).toBe('BOOK_LOCKED');
    await eventually(() => expect(first().items.map((entry) => entry.id)).toEqual(['document-ref-d1']));
  });
});

describe('useResourceDocuments', () => {
  it('lists no available book from the moment a book is locked until the reload after it', async () => {
    const { context, store } = fixture();
    await seedBook(context, 'diary');
    await seedBook(context, 'novel');
    await store.saveDocument({ id: 'd1', bookId: 'diary', title: 'Monday', body: 'text', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
    const locks = bookLocks(['diary']);
    const { library } = await open(locks.access);
    await eventually(() => expect(library().availableBooks.map((book) => book.id)).toEqual(['novel']));

    await act(async () => locks.unlock('diary'));
    await eventually(() => expect(library().availableBooks.map((book) => book.id).sort()).toEqual(['diary', 'novel']));
    expect(library().documents.map((document) => document.id)).toEqual(['d1']);

    act(() => locks.lock('diary'));
    expect(library().availableBooks).toEqual([]);
    await eventually(() => expect(library().availableBooks.map((book) => book.id)).toEqual(['novel']));
  });
});
