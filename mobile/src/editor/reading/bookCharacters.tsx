import { useContext, useEffect, type ReactNode } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useLocalContent } from '@/content';
import { BookCharactersContext } from '@/editor/renderer/characters';
import { useLifecycle } from '@/lifecycle/Lifecycle';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import type { BookCharacter } from '@/records';
import { useSync } from '@/sync/context/SyncProvider';

const none: readonly BookCharacter[] = [];
// Local writes that change a book's characters: a save, delete or restore of the book, or a trash purge.
const invalidating = new Set(['saveBook', 'deleteBook', 'restoreBook', 'purgeExpiredTrash']);

/** The characters of a book, read from the local store while sync is ready and the screen is in front. */
export function useBookCharacters(bookId: string | undefined) {
  const { getRepository, subscribe } = useLocalContent();
  const { ready, providerKind, remoteContentRevision } = useSync();
  const focused = useContext(ScreenFocusContext);
  const { isForeground } = useLifecycle();
  const client = useQueryClient();
  useEffect(() => subscribe((change) => {
    if (invalidating.has(change.method) && (change.method === 'purgeExpiredTrash' || change.bookId === bookId)) {
      void client.invalidateQueries({ queryKey: ['book-characters', providerKind ?? null, bookId ?? null] });
    }
  }), [subscribe, client, providerKind, bookId]);
  return useQuery({
    queryKey: ['book-characters', providerKind ?? null, bookId ?? null, remoteContentRevision],
    queryFn: async () => (await (await getRepository()).getBook(bookId as string))?.characters ?? none,
    enabled: ready && bookId !== undefined && focused && isForeground,
    staleTime: 30_000,
    gcTime: 60_000,
    meta: { persist: false },
  });
}

/** Provides a book's characters to the renderer (an empty list until they arrive). */
export function BookCharactersProvider({ bookId, children }: { bookId: string | undefined; children: ReactNode }) {
  const { data } = useBookCharacters(bookId);
  return <BookCharactersContext.Provider value={data ?? none}>{children}</BookCharactersContext.Provider>;
}
