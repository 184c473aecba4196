import { i18n } from '@/i18n';
import type { ContentStoreContext } from './contentStoreContext';
import { searchSnippet } from './searchSnippet';

/** A book or document whose title (or a document's body) contains the searched text. */
export interface SearchHit {
  readonly id: string;
  readonly entityType: 'book' | 'document';
  /** Documents only. */
  readonly bookId?: string;
  readonly title: string;
  /**
   * For a document, a plain-text preview around the match, matches between "<mark>" and "</mark>"; for a
   * book, the translated word for a book.
   */
  readonly snippet: string;
  readonly updatedAt: string;
}

/** Default number of hits of a search. */
export const DEFAULT_SEARCH_LIMIT = 20;

/**
 * The LIKE pattern (escape character backslash) that finds `text` anywhere: wildcards and backslashes
 * in the text match only themselves.
 */
export function containsPattern(text: string): string {
  return `%${text.replaceAll('\\', '\\\\').replace(/[%_]/g, (wildcard) => `\\${wildcard}`)}%`;
}

/**
 * Finds live books by title and live documents by title or body, newest first, books ahead of documents
 * of the same time. Quotation marks in the query count as blanks; the query is only ever a bound value.
 */
export async function searchDocuments(
  context: ContentStoreContext,
  query: string,
  limit: number = DEFAULT_SEARCH_LIMIT,
): Promise<SearchHit[]> {
  const text = query.trim().replace(/['"]/g, ' ');
  if (text === '') return [];
  const pattern = containsPattern(text);
  const documents = await context.database.getAllAsync<{ id: string; book_id: string; title: string; body: string; updated_at: string }>(
    `SELECT id, book_id, title, body, updated_at FROM documents
     WHERE deleted_at IS NULL AND (title LIKE ? ESCAPE '\\' OR body LIKE ? ESCAPE '\\')
     ORDER BY updated_at DESC, rowid LIMIT ?`,
    [pattern, pattern, limit],
  );
  const books = await context.database.getAllAsync<{ id: string; title: string; updated_at: string }>(
    `SELECT id, title, updated_at FROM books WHERE deleted_at IS NULL AND title LIKE ? ESCAPE '\\'
     ORDER BY updated_at DESC LIMIT ?`,
    [pattern, limit],
  );
  const bookWord = i18n.t('appMessages.message247');
  const hits: SearchHit[] = [
    ...books.map((book) => ({ id: book.id, entityType: 'book' as const, title: book.title, snippet: bookWord, updatedAt: book.updated_at })),
    ...documents.map((document) => ({
      id: document.id,
      entityType: 'document' as const,
      bookId: document.book_id,
      title: document.title,
      // The stored body is Markdown of the writing dialect: the screens get plain text around the match only.
      snippet: searchSnippet(document.body, text),
      updatedAt: document.updated_at,
    })),
  ];
  // Array sort is stable: hits of equal time keep books first.
  hits.sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  return hits.slice(0, limit);
}
