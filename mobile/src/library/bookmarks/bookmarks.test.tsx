// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider, type SqliteContentStore, useLocalContent } from '@/content';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { createSecurityStores } from '@/security/testing';
import { useTestRoot } from '@/testing/reactRoot';
import { BookmarksScreen } from './BookmarksScreen';
import { selectBookmarks } from './bookmarkOrder';
import { type ParagraphBookmark, bookmarkedContent, loadBookmarks } from './loadBookmarks';

vi.setConfig({ testTimeout: 30_000 });
const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 20 });
const at = (minute: number) => new Date(Date.parse(T0) + minute * 60_000).toISOString();

const BOOKMARKED = '<!-- tavrin:block bookmarked -->';
const CHECKED = '<!-- tavrin:block color=red checked -->';

async function save(store: SqliteContentStore, id: string, bookId: string, title: string, body: string, minute: number) {
  await store.saveDocument({ id, bookId, title, body, imageAttachmentIds: [], createdAt: T0, updatedAt: at(minute) });
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
});

describe('paragraph bookmarks', () => {
  it.each([
    ['a bookmarked paragraph, as plain text', `${BOOKMARKED}\n**Sea** and _salt_\n\n`, 'Sea and salt'],
    ['a checked paragraph is not a bookmark', `${CHECKED}\nDone\n\n`, undefined],
    ['a comment off the grammar is not a bookmark', '<!-- tavrin:block  bookmarked -->\nText', undefined],
    ['a coloured, aligned bookmark', '<!-- tavrin:block color=green bookmarked align=center -->\nMiddle', 'Middle'],
  ])('%s', (_case, paragraph, content) => {
    expect(bookmarkedContent(paragraph)).toBe(content);
  });

  it('reads the bookmarks of open books, leaving out locked books but not unlocked ones, with code-point offsets', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'open', 'Open');
    await seedBook(context, 'locked', 'Locked');
    await seedBook(context, 'unlocked', 'Unlocked');
    await save(store, 'a', 'open', 'A', `🙂 first\n\n${BOOKMARKED}\nSecond\n\n${CHECKED}\nThird`, 1);
    await save(store, 'b', 'locked', 'B', `${BOOKMARKED}\nHidden`, 2);
    await save(store, 'c', 'unlocked', 'C', `${BOOKMARKED}\nShown`, 3);
    const { books } = createSecurityStores();
    await books.set('locked', '1357');
    await books.set('unlocked', '2468');
    expect(await books.unlock('unlocked', '2468')).toBe(true);
    const found = await loadBookmarks(async () => store, books);
    expect(found.map((bookmark) => [bookmark.documentId, bookmark.offset, bookmark.content])).toEqual([['c', 0, 'Shown'], ['a', 9, 'Second']]);
    expect(found[1]).toMatchObject({ bookTitle: 'Open', documentTitle: 'A', offsetUnit: 'codepoint', updatedAt: at(1) });
  });

  it('filters by book, document and paragraph together and sorts by time or title', () => {
    const mark = (documentId: string, documentTitle: string, content: string, minute: number): ParagraphBookmark => ({
      documentId, bookTitle: 'Harbour', documentTitle, offset: 0, offsetUnit: 'codepoint', content, updatedAt: at(minute),
    });
    const items = [mark('1', 'Zebra', 'The tide', 2), mark('2', 'apple', 'Salt', 1), mark('3', 'Éclair', 'Tide pools', 3)];
    const ids = (list: ParagraphBookmark[]) => list.map((item) => item.documentId);
    expect(ids(selectBookmarks(items, '', 'recent'))).toEqual(['3', '1', '2']);
    expect(ids(selectBookmarks(items, '', 'oldest'))).toEqual(['2', '1', '3']);
    expect(ids(selectBookmarks(items, '', 'title', 'en'))).toEqual(['2', '3', '1']);
    expect(ids(selectBookmarks(items, ' TIDE ', 'recent'))).toEqual(['3', '1']);
    expect(ids(selectBookmarks(items, 'harbour zebra', 'recent'))).toEqual(['1']);
  });

  it('shows a bookmark added while the screen is open, and says when a search finds none', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'open', 'Harbour');
    await save(store, 'a', 'open', 'Tide', `${BOOKMARKED}\nThe first light`, 1);
    const router = createMemoryRouter([{ path: '/my/bookmarks', element: <BookmarksScreen /> }, { path: '/note/:id/edit', element: <p>Editor</p> }],
      { initialEntries: ['/my/bookmarks'] });
    let repository: SqliteContentStore | undefined;
    await act(async () => view.root.render(
      <LocalContentProvider getContentStore={async () => store}>
        <Grab onRepository={(found) => {
          repository = found;
        }} />
        <ResponsiveLayoutProvider><RouterProvider router={router} /></ResponsiveLayoutProvider>
      </LocalContentProvider>,
    ));
    const contents = () => [...document.querySelectorAll('[data-testid="bookmark-content"]')].map((element) => element.textContent);
    await eventually(() => expect(contents()).toEqual(['The first light']));
    await act(async () => save(repository as SqliteContentStore, 'b', 'open', 'Dusk', `Plain\n\n${BOOKMARKED}\nThe last light`, 2));
    await eventually(() => expect(contents()).toEqual(['The last light', 'The first light']));

    const field = document.querySelector('input') as HTMLInputElement;
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      setValue?.call(field, 'nowhere');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await eventually(() => expect(document.querySelector('[data-testid="bookmarks-state"]')?.textContent).toBe('No results found.'));

    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      setValue?.call(field, 'dusk');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await eventually(() => expect(contents()).toEqual(['The last light']));
    await act(async () => (document.querySelector('[data-testid="bookmark-row"]') as HTMLElement).click());
    expect(router.state.location.pathname + router.state.location.search).toBe('/note/b/edit?bookmark=7&bookmarkUnit=codepoint');
  });
});

// The wrapped repository the screens write through, so that the write is reported to them.
function Grab({ onRepository }: { onRepository(repository: SqliteContentStore): void }) {
  const { getRepository } = useLocalContent();
  void getRepository().then(onRepository);
  return null;
}
