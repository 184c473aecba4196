// @vitest-environment happy-dom
import { act } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider, type SqliteContentStore, type TrashItem } from '@/content';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { bookPassword } from '@/security/stores';
import { useTestRoot } from '@/testing/reactRoot';
import { TrashScreen } from './TrashScreen';
import { visibleTrash } from './visibleTrash';

// The library is local and ready from the start.
vi.mock('@/sync/context/SyncProvider', () => ({ useSync: () => ({ ready: true, contentRevision: 0, providerKind: null }) }));

const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 20 });
const at = (minute: number) => new Date(Date.parse(T0) + minute * 60_000).toISOString();

async function open(store: SqliteContentStore) {
  const router = createMemoryRouter([{ path: '/trash', element: <TrashScreen /> }], { initialEntries: ['/trash'] });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => view.root.render(
    <QueryClientProvider client={client}>
      <LocalContentProvider getContentStore={async () => store}>
        <ResponsiveLayoutProvider><RouterProvider router={router} /></ResponsiveLayoutProvider>
      </LocalContentProvider>
    </QueryClientProvider>,
  ));
}

const cards = () => [...document.querySelectorAll<HTMLElement>('[data-testid="trash-item"]')];
const card = (title: string) => cards().find((element) => element.querySelector('[data-testid="trash-item-title"]')?.textContent === title) as HTMLElement;
const restoreButton = (title: string) => [...card(title).querySelectorAll('button')].find((button) => button.textContent?.includes('Restore')) as HTMLButtonElement;

// A trashed book with two pieces of writing, and a piece whose book no longer exists.
async function trashed() {
  const { store, context, database } = fixture();
  await seedBook(context, 'harbour', 'Harbour');
  await seedBook(context, 'kept', 'Kept');
  for (const [id, bookId] of [['tide', 'harbour'], ['dawn', 'harbour'], ['stray', 'kept']]) {
    await store.saveDocument({ id, bookId, title: id.toUpperCase(), body: 'text', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
  }
  await store.deleteDocument('stray', at(1), 90);
  await database.runAsync("UPDATE documents SET book_id = 'gone' WHERE id = 'stray'");
  await store.deleteBook('harbour', at(2), 90);
  return store;
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  bookPassword.lockAll();
});

describe('the trash screen', () => {
  it('lists a trashed book with its writing, blocks writing whose book is gone, and restores the book', async () => {
    const store = await trashed();
    await open(store);
    await eventually(() => expect(cards()).toHaveLength(2));
    expect(card('Harbour').textContent).toContain('Includes 2 pieces of writing');
    expect(card('Harbour').textContent).toContain('↳ TIDE');
    expect(card('Harbour').textContent).toContain('Scheduled for permanent deletion');
    expect(card('STRAY').textContent).toContain('Restore the original book before restoring this story.');
    expect(restoreButton('STRAY').disabled).toBe(true);

    await act(async () => restoreButton('Harbour').click());
    await eventually(() => expect(cards()).toHaveLength(1));
    expect((await store.listBooks()).map((book) => book.id).sort()).toEqual(['harbour', 'kept']);
    expect((await store.listDocumentSummaries('harbour')).map((document) => document.id).sort()).toEqual(['dawn', 'tide']);
  });

  it('runs one restore at a time, and a failed restore leaves the list as it was with the error above it', async () => {
    const { store, context } = fixture();
    for (const id of ['one', 'two']) {
      await seedBook(context, id, id);
      await store.deleteBook(id, at(1), 90);
    }
    let release: () => void = () => undefined;
    const held = Object.create(store) as SqliteContentStore;
    held.restoreBook = async () => {
      await new Promise<void>((resolve) => {
        release = resolve;
      });
      throw new Error('database is locked');
    };
    await open(held);
    await eventually(() => expect(cards()).toHaveLength(2));
    await act(async () => restoreButton('one').click());
    expect(restoreButton('two').disabled).toBe(true);
    await act(async () => restoreButton('two').click());
    await act(async () => release());
    await eventually(() => expect(document.querySelector('[data-testid="trash-restore-error"]')?.textContent).toBe('Could not restore the item. Please try again.'));
    expect(cards()).toHaveLength(2);
    expect(restoreButton('two').disabled).toBe(false);
    expect((await store.listTrash()).map((item) => item.id).sort()).toEqual(['one', 'two']);
  });
});

describe('what the trash shows of locked books', () => {
  const document = (id: string, bookId: string): TrashItem => ({ id, entityType: 'document', title: id, deletedAt: T0, purgeAt: null, bookId });
  const book = (id: string, children: TrashItem[] = []): TrashItem => ({ id, entityType: 'book', title: id, deletedAt: T0, purgeAt: null, children });

  it.each([
    ['writing of an open book stays', [document('d', 'open')], ['d']],
    ['writing of a locked book is left out', [document('d', 'locked')], []],
    ['a locked book stays, its writing only counted', [book('locked', [document('c', 'locked')])], ['locked (concealed, 1)']],
    ['an open book names its writing', [book('open', [document('c', 'open')])], ['open (1)']],
  ])('%s', (_case, items, shown) => {
    expect(visibleTrash(items, ['locked']).map((item) => (item.entityType === 'book'
      ? `${item.id} (${item.concealed ? 'concealed, ' : ''}${item.children?.length})` : item.id))).toEqual(shown);
  });
});
