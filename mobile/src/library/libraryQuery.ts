import { type QueryKey, type UseQueryResult, useQuery } from '@tanstack/react-query';
import { useLocalContent } from '@/content';
import type { SqliteContentStore } from '@/content';
import { useCancelInactiveQuery, usePruneInactiveRevisions } from '@/queries/queryHygiene';
import { useSync } from '@/sync/context/SyncProvider';

/** Position of the content revision in a library query key. */
const REVISION = 2;

/** What a library screen's cached query is made of. */
export interface LibraryQueryOptions<T> {
  /** The screen name, first element of the key. */
  readonly name: string;
  /** Key elements after the revision. */
  readonly details?: readonly unknown[];
  /** Keep the previous data on screen while other details load too (a longer page of the same list). */
  readonly keepPreviousDetails?: boolean;
  /** The revision the query follows; the content revision by default. */
  readonly revision?: number;
  /** False while the screen is inactive: nothing loads and a running load is cancelled. */
  readonly active: boolean;
  readonly staleTime: number;
  readonly gcTime: number;
  load(getRepository: () => Promise<SqliteContentStore>, signal: AbortSignal): Promise<T>;
}

/** True when two keys differ in nothing but the revision (and, with `details`, what follows it). */
export function sameButRevision(a: QueryKey, b: QueryKey, details = false): boolean {
  const compared = details ? REVISION : a.length;
  return (details || a.length === b.length)
    && a.slice(0, compared).every((part, index) => index === REVISION || JSON.stringify(part) === JSON.stringify(b[index]));
}

/**
 * A library screen's cached query, keyed (name, sync provider kind, revision, ...details): it loads only
 * while sync is ready and the screen active, is never persisted, keeps the previous data while a new
 * revision of the same screen loads, and drops older revisions once nothing shows them.
 */
export function useLibraryQuery<T>(options: LibraryQueryOptions<T>): { query: UseQueryResult<T>; queryKey: QueryKey } {
  const sync = useSync();
  const { getRepository } = useLocalContent();
  const queryKey: QueryKey = [options.name, sync.providerKind ?? null, options.revision ?? sync.contentRevision, ...(options.details ?? [])];
  const enabled = sync.ready && options.active;
  usePruneInactiveRevisions(queryKey);
  useCancelInactiveQuery(enabled, queryKey);
  const query = useQuery({
    queryKey,
    queryFn: ({ signal }) => options.load(getRepository, signal),
    enabled,
    staleTime: options.staleTime,
    gcTime: options.gcTime,
    meta: { persist: false },
    placeholderData: (previous, previousQuery) =>
      previousQuery !== undefined && sameButRevision(previousQuery.queryKey, queryKey, options.keepPreviousDetails) ? previous : undefined,
  });
  return { query, queryKey };
}
