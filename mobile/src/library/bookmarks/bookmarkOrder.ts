import { appLocale } from '../dates';
import type { ParagraphBookmark } from './loadBookmarks';

/** The orders of a bookmark list. */
export type BookmarkSort = 'recent' | 'oldest' | 'title';

/** The sorts, in the order the sort control offers them. */
export const BOOKMARK_SORTS: readonly BookmarkSort[] = ['recent', 'oldest', 'title'];

const byTime = (a: ParagraphBookmark, b: ParagraphBookmark) => (a.updatedAt < b.updatedAt ? -1 : a.updatedAt > b.updatedAt ? 1 : 0);

/**
 * The bookmarks whose book title, document title and content, joined by spaces, contain the query (both
 * lower-cased), in the chosen order: newest document first, oldest first, or by document title in the
 * interface language's collation. Ties keep the store's order.
 */
export function selectBookmarks(items: readonly ParagraphBookmark[], query: string, sort: BookmarkSort, language?: string): ParagraphBookmark[] {
  const needle = query.trim().toLowerCase();
  const found = needle === ''
    ? [...items]
    : items.filter((item) => `${item.bookTitle} ${item.documentTitle} ${item.content}`.toLowerCase().includes(needle));
  if (sort === 'recent') return found.sort((a, b) => byTime(b, a));
  if (sort === 'oldest') return found.sort(byTime);
  const collator = new Intl.Collator(appLocale(language));
  return found.sort((a, b) => collator.compare(a.documentTitle, b.documentTitle));
}
