import { useEffect, useMemo } from 'react';
import { hashKey, useQueryClient, type Query, type QueryClient, type QueryKey } from '@tanstack/react-query';

// Library queries are keyed (screen name, sync provider kind, content revision, ...details).
const NAME = 0;
const PROVIDER = 1;
const REVISION = 2;

function isOlderRevision(candidate: unknown, current: unknown): boolean {
  return typeof candidate === 'number' && typeof current === 'number' && candidate < current;
}

/**
 * The entries of `queries` that `key` has made obsolete: same screen name and provider kind, an older content
 * revision, and no observer left (no screen shows them).
 */
export function obsoleteRevisionQueries(queries: readonly Query[], key: QueryKey): Query[] {
  return queries.filter(({ queryKey }) => queryKey[NAME] === key[NAME] && Object.is(queryKey[PROVIDER], key[PROVIDER])
    && isOlderRevision(queryKey[REVISION], key[REVISION]))
    .filter((query) => query.getObserversCount() === 0);
}

// Keeps a key object stable for as long as its content is.
function useStableKey(key: QueryKey): QueryKey {
  const hash = hashKey(key);
  return useMemo(() => key, [hash]);
}

/**
 * Removes the cached entries of older content revisions of `key`'s screen and provider as soon as no screen uses
 * them, instead of letting each linger until its cache time runs out.
 */
export function usePruneInactiveRevisions(key: QueryKey): void {
  const client = useQueryClient();
  const stable = useStableKey(key);
  useEffect(() => {
    const cache = client.getQueryCache();
    let live = true;
    const prune = () => {
      if (!live) return;
      for (const query of obsoleteRevisionQueries(cache.getAll(), stable)) cache.remove(query);
    };
    prune();
    const unsubscribe = cache.subscribe((event) => {
      // The cache is mid-notification here; remove once it has finished.
      if (event.type === 'observerRemoved' && event.query.queryKey[NAME] === stable[NAME]) queueMicrotask(prune);
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [client, stable]);
}

// Runs after the commit in which the caller's own query observer took its new options.
function cancelUnlessWanted(client: QueryClient, key: QueryKey): void {
  queueMicrotask(() => {
    const query = client.getQueryCache().find({ queryKey: key, exact: true });
    if (!query || query.state.fetchStatus !== 'fetching' || query.isActive()) return;
    void client.cancelQueries({ queryKey: key, exact: true });
  });
}

/**
 * Cancels the running fetch of `key` when its screen goes inactive (`enabled` false) or away, unless another enabled
 * observer still wants it; the entry keeps its previous data.
 */
export function useCancelInactiveQuery(enabled: boolean, key: QueryKey): void {
  const client = useQueryClient();
  const stable = useStableKey(key);
  useEffect(() => {
    if (!enabled) return undefined;
    // This screen stops wanting the load when it goes inactive, goes away or moves on to another key.
    return () => cancelUnlessWanted(client, stable);
  }, [client, enabled, stable]);
}
