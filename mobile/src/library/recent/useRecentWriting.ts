import { useContext, useEffect, useMemo, useState } from 'react';
import { useAppClock } from '@/lifecycle/appClock';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { useSync } from '@/sync/context/SyncProvider';
import type { HomeDocument } from '../homeContent';
import { useLibraryQuery } from '../libraryQuery';
import { type HomeData, loadHome } from '../loadHome';
import { RECENT_PAGE_SIZE, groupRecentDocuments, selectRecentDocuments } from '../recentDocuments';

/**
 * The recent writing of the configured recent days, shown a page at a time and grouped by day; each
 * return to the screen starts again at one page and reloads. The content is never kept for later.
 */
export function useRecentWriting() {
  const focused = useContext(ScreenFocusContext);
  const { ready } = useSync();
  const now = useAppClock();
  const { query } = useLibraryQuery<HomeData>({
    name: 'recent-writing', active: focused, staleTime: 0, gcTime: 0,
    load: (repository, signal) => loadHome(repository, signal),
  });
  const [limit, setLimit] = useState(RECENT_PAGE_SIZE);
  const { refetch } = query;
  useEffect(() => {
    if (!focused) return;
    setLimit(RECENT_PAGE_SIZE);
    if (ready) void refetch();
  }, [focused, ready, refetch]);
  const all: HomeDocument[] = useMemo(
    () => (query.data ? selectRecentDocuments(query.data.documents, query.data.recentDays, now) : []),
    [query.data, now],
  );
  const sections = useMemo(() => groupRecentDocuments(all.slice(0, limit), now), [all, limit, now]);
  return { query, sections, all, setLimit, limit, now, pageSize: RECENT_PAGE_SIZE };
}
