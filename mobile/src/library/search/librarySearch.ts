import type { SearchHit, SqliteContentStore } from '@/content';
import { bookPassword } from '@/security/stores';

/** Which books have a PIN. */
export interface ProtectedBooks {
  protectedBookIds(): Promise<string[]>;
}

/**
 * Searches the library with the trimmed query while the protected books are read; the documents of
 * protected books are left out whether or not the book is unlocked now, books themselves stay.
 */
export async function searchLibrary(
  getRepository: () => Promise<Pick<SqliteContentStore, 'searchDocuments'>>,
  query: string,
  locks: ProtectedBooks = bookPassword,
): Promise<SearchHit[]> {
  const [hits, protectedIds] = await Promise.all([
    getRepository().then((repository) => repository.searchDocuments(query.trim())),
    locks.protectedBookIds(),
  ]);
  const hidden = new Set(protectedIds);
  return hits.filter((hit) => hit.entityType === 'book' || (hit.bookId !== undefined && !hidden.has(hit.bookId)));
}
