import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { dehydrate, hydrate, QueryClient, QueryClientProvider, type Query } from '@tanstack/react-query';
import { QUERY_CACHE_KEY, queryCacheStorage } from '@/storage';
import { watchQueryImageCleanup } from '@/queries/queryImageCleanup';

/** Buster of the persisted snapshot: a snapshot of another buster is dropped. */
export const QUERY_CACHE_BUSTER = 'v1';

/** The application's one query cache. */
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { retry: 2, staleTime: 30_000, networkMode: 'offlineFirst' },
    mutations: { retry: 2, networkMode: 'offlineFirst' },
  },
});

/** Only successful queries that do not opt out with `meta.persist` false are written. */
export function shouldPersistQuery(query: Pick<Query, 'state' | 'meta'>): boolean {
  return query.state.status === 'success' && query.meta?.persist !== false;
}

async function restore(client: QueryClient): Promise<void> {
  const text = await queryCacheStorage.getItem(QUERY_CACHE_KEY);
  if (text === null) return;
  const snapshot = JSON.parse(text) as { buster?: unknown; state?: unknown };
  if (snapshot.buster !== QUERY_CACHE_BUSTER || typeof snapshot.state !== 'object' || snapshot.state === null) {
    await queryCacheStorage.removeItem(QUERY_CACHE_KEY);
    return;
  }
  hydrate(client, snapshot.state);
}

function persist(client: QueryClient): void {
  // Every mutation is written, not only the paused ones; the restore resumes those that were paused.
  const state = dehydrate(client, { shouldDehydrateQuery: shouldPersistQuery, shouldDehydrateMutation: () => true });
  void queryCacheStorage.setItem(QUERY_CACHE_KEY, JSON.stringify({ buster: QUERY_CACHE_BUSTER, timestamp: Date.now(), state }))
    .catch(() => undefined);
}

const RestoringContext = createContext(false);

/** True while the persisted query cache is being restored. */
export function useIsRestoring(): boolean {
  return useContext(RestoringContext);
}

/**
 * The query cache provider: restores the snapshot, resumes paused mutations, then writes every change back; images
 * of removed image entries are released.
 */
export function PersistedQueryProvider({ children, client = queryClient }: { children: ReactNode; client?: QueryClient }) {
  const [restoring, setRestoring] = useState(true);
  useEffect(() => watchQueryImageCleanup(client.getQueryCache()), [client]);
  useEffect(() => {
    let mounted = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let unsubscribe = () => {};
    void restore(client).catch(() => undefined).finally(() => {
      if (!mounted) return;
      setRestoring(false);
      void client.resumePausedMutations();
      const schedule = () => {
        clearTimeout(timer);
        timer = setTimeout(() => persist(client), 1000);
      };
      const queries = client.getQueryCache().subscribe(schedule);
      const mutations = client.getMutationCache().subscribe(schedule);
      unsubscribe = () => { queries(); mutations(); };
    });
    return () => {
      mounted = false;
      clearTimeout(timer);
      unsubscribe();
    };
  }, [client]);
  return (
    <QueryClientProvider client={client}>
      <RestoringContext.Provider value={restoring}>{children}</RestoringContext.Provider>
    </QueryClientProvider>
  );
}
