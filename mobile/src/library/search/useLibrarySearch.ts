import { useCallback, useEffect, useRef, useState } from 'react';
import type { SearchHit } from '@/content';
import { useLocalContent } from '@/content';
import { launchUpkeep } from '@/lifecycle/launchUpkeep';
import { bookPassword } from '@/security/stores';
import { type ProtectedBooks, searchLibrary } from './librarySearch';

/** Wait after the last change of the query before the overlay searches, in ms. */
export const SEARCH_DEBOUNCE_MS = 180;

/** What `useLibrarySearch` answers. */
export interface LibrarySearch {
  readonly query: string;
  setQuery(query: string): void;
  readonly items: SearchHit[];
  readonly loading: boolean;
  readonly failed: boolean;
  retry(): void;
}

/**
 * The library search of a field: every change clears the results; `debounceMs` after the last change the
 * trimmed query is searched, and an answer for a query that has changed since is dropped. One search of the
 * field is in flight at a time: a query that has changed while it waited for the one before is never sent.
 */
export function useLibrarySearch(debounceMs = SEARCH_DEBOUNCE_MS, locks: ProtectedBooks = bookPassword): LibrarySearch {
  const { getRepository } = useLocalContent();
  const [query, setQueryText] = useState('');
  const [attempt, setAttempt] = useState(0);
  const [items, setItems] = useState<SearchHit[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  // The field's last search sent, settled or not; the next waits for it.
  const inFlight = useRef<Promise<unknown>>(Promise.resolve());
  const searched = useRef(false);

  const setQuery = useCallback((next: string) => {
    setQueryText(next);
    setItems([]);
    setFailed(false);
    setLoading(next.trim() !== '');
  }, []);
  const retry = useCallback(() => {
    setFailed(false);
    setLoading(true);
    setAttempt((count) => count + 1);
  }, []);

  useEffect(() => {
    const text = query.trim();
    if (text === '') {
      // A search dropped by clearing the field leaves nothing for the launch's writes to wait for.
      if (searched.current) launchUpkeep.searchAnswered();
      return undefined;
    }
    searched.current = true;
    // Cleared when the query changes or the field goes: whatever the search answers then is stale.
    let current = true;
    // The launch's writes wait for the first search's answer.
    launchUpkeep.searchStarted();
    const run = () => {
      // The database answers in order, so a search sent behind a stale one would wait for it too.
      const search = inFlight.current.then(() => (current ? searchLibrary(getRepository, text, locks) : undefined));
      inFlight.current = search.catch(() => undefined);
      search.then(
        (found) => {
          if (!current || found === undefined) return;
          launchUpkeep.searchAnswered();
          setItems(found);
          setLoading(false);
        },
        () => {
          launchUpkeep.searchAnswered();
          if (!current) return;
          setFailed(true);
          setLoading(false);
        },
      );
    };
    const timer = debounceMs > 0 ? setTimeout(run, debounceMs) : undefined;
    if (timer === undefined) run();
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query, attempt, debounceMs, getRepository, locks]);

  return { query, setQuery, items, loading, failed, retry };
}
