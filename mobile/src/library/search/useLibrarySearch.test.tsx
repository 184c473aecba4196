// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider, type SearchHit, type SqliteContentStore } from '@/content';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { launchUpkeep } from '@/lifecycle/launchUpkeep';
import { createSecurityStores } from '@/security/testing';
import { useTestRoot } from '@/testing/reactRoot';
import type { ProtectedBooks } from './librarySearch';
import { type LibrarySearch, SEARCH_DEBOUNCE_MS, useLibrarySearch } from './useLibrarySearch';

vi.setConfig({ testTimeout: 30_000 });
const view = useTestRoot();
const fixture = useContentFixture();
let latest: LibrarySearch;

function Probe({ debounceMs, locks }: { debounceMs?: number; locks: ProtectedBooks }) {
  latest = useLibrarySearch(debounceMs, locks);
  return null;
}

const noLocks: ProtectedBooks = { protectedBookIds: async () => [] };
const ids = () => latest.items.map((item) => `${item.entityType}:${item.id}`);
const settle = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

async function mount(repository: () => Promise<SqliteContentStore>, locks = noLocks, debounceMs?: number) {
  await act(async () => view.root.render(
    <LocalContentProvider getContentStore={repository}><Probe debounceMs={debounceMs} locks={locks} /></LocalContentProvider>,
  ));
}

// The fixture's store with two books and their documents.
async function library() {
  const { store, context } = fixture();
  await seedBook(context, 'open', 'Harbour');
  await seedBook(context, 'secret', 'Harbour diary');
  await store.saveDocument({ id: 'd-open', bookId: 'open', title: 'Tide', body: 'The harbour at dawn', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
  await store.saveDocument({ id: 'd-secret', bookId: 'secret', title: 'Letters', body: 'The harbour at night', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
  return store;
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('library search', () => {
  it('searches once, 180 ms after the last keystroke, with the trimmed query', async () => {
    vi.useFakeTimers();
    const store = await library();
    const searched = vi.spyOn(store, 'searchDocuments');
    await mount(async () => store);
    for (const text of ['h', 'ha', 'har', ' harbour ']) {
      await act(async () => latest.setQuery(text));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 1);
      });
    }
    expect(searched).not.toHaveBeenCalled();
    expect(latest.loading).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    await vi.waitFor(() => expect(latest.loading).toBe(false));
    expect(searched.mock.calls).toEqual([['harbour']]);
    expect(ids()).toEqual(['book:open', 'book:secret', 'document:d-open', 'document:d-secret']);
    // A blank query shows nothing and loads nothing.
    await act(async () => latest.setQuery('   '));
    expect({ items: latest.items, loading: latest.loading }).toEqual({ items: [], loading: false });
  });

  it('tells the launch the search is over when the field is cleared before the answer', async () => {
    vi.useFakeTimers();
    const store = await library();
    const answered = vi.spyOn(launchUpkeep, 'searchAnswered');
    let answer!: () => void;
    const held = new Promise<void>((done) => {
      answer = done;
    });
    const search = store.searchDocuments.bind(store);
    vi.spyOn(store, 'searchDocuments').mockImplementation(async (...args) => {
      await held;
      return search(...args);
    });
    await mount(async () => store);
    await act(async () => latest.setQuery('harbour'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    });
    await act(async () => latest.setQuery(''));
    answer();
    await settle();
    expect(answered).toHaveBeenCalled();
    expect(latest.items).toEqual([]);
    answered.mockRestore();
  });

  it('sends one query at a time, never one that changed while it waited, and never shows an older answer', async () => {
    vi.useFakeTimers();
    const store = await library();
    const gates = new Map<string, () => void>();
    const sent: string[] = [];
    const slow = Object.create(store) as SqliteContentStore;
    slow.searchDocuments = async (query: string) => {
      sent.push(query);
      const hits = await store.searchDocuments(query);
      await new Promise<void>((resolve) => gates.set(query, resolve));
      return hits;
    };
    await mount(async () => slow);
    const type = async (text: string) => {
      await act(async () => latest.setQuery(text));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
      });
    };
    await type('dawn');
    await vi.waitFor(() => expect(gates.has('dawn')).toBe(true));
    // Both wait behind "dawn"; "night" has changed before its turn.
    await type('night');
    await type('tide');
    await settle();
    expect(sent).toEqual(['dawn']);
    await act(async () => gates.get('dawn')?.());
    await vi.waitFor(() => expect(gates.has('tide')).toBe(true));
    expect({ sent, loading: latest.loading, items: latest.items }).toEqual({ sent: ['dawn', 'tide'], loading: true, items: [] });
    await act(async () => gates.get('tide')?.());
    await settle();
    expect(latest.query).toBe('tide');
    expect(ids()).toEqual(['document:d-open']);
  });

  it('leaves out the writing of a book with a PIN, even while it is unlocked, but finds the book', async () => {
    const store = await library();
    const { books } = createSecurityStores();
    await books.set('secret', '2468');
    expect(await books.unlock('secret', '2468')).toBe(true);
    await mount(async () => store, books, 0);
    await act(async () => latest.setQuery('harbour'));
    await vi.waitFor(() => expect(latest.loading).toBe(false));
    expect(ids()).toEqual(['book:open', 'book:secret', 'document:d-open']);
    books.lockAll();
    await act(async () => latest.setQuery('night'));
    await vi.waitFor(() => expect(latest.loading).toBe(false));
    expect(latest.items).toEqual([]);
  });

  it('reports a failure and runs the same query again on retry', async () => {
    const store = await library();
    let failing = true;
    const flaky = Object.create(store) as SqliteContentStore;
    flaky.searchDocuments = async (query: string): Promise<SearchHit[]> => {
      if (failing) throw new Error('disk I/O error');
      return store.searchDocuments(query);
    };
    await mount(async () => flaky, noLocks, 0);
    await act(async () => latest.setQuery('dawn'));
    await vi.waitFor(() => expect(latest.failed).toBe(true));
    expect(latest.loading).toBe(false);
    failing = false;
    await act(async () => latest.retry());
    await vi.waitFor(() => expect(latest.loading).toBe(false));
    expect({ failed: latest.failed, ids: ids() }).toEqual({ failed: false, ids: ['document:d-open'] });
  });
});
