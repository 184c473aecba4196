import { useContext, useEffect, useMemo, useState } from 'react';
import { useAppClock } from '@/lifecycle/appClock';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { useSync } from '@/sync/context/SyncProvider';
import type { HomeDocument } from '../homeContent';
import { useLibraryQuery } from '../libraryQuery';
import {
  type LibraryLoadServices, type LibraryRepository, checkQueryActivity, defaultLibraryLoadServices, readRecentContext, readRecentPage,
} from '../loadHome';
import { RECENT_PAGE_SIZE, groupRecentDocuments } from '../recentDocuments';

/** What the recent-writing screen reads: the first `limit` recent documents and how many there are. */
export interface RecentWritingData {
  readonly documents: HomeDocument[];
  readonly total: number;
}

/** The first `limit` recent documents of open books, newest first, and their total; read by index. */
export async function loadRecentWriting(
  getRepository: () => Promise<LibraryRepository>,
  signal: AbortSignal,
  limit: number,
  services: LibraryLoadServices = defaultLibraryLoadServices,
): Promise<RecentWritingData> {
  checkQueryActivity(signal);
  const repository = await getRepository();
  checkQueryActivity(signal);
  return readRecentPage(repository, signal, await readRecentContext(repository, signal, services), limit);
}

/**
 * The recent writing of the configured recent days, read a page at a time as the list grows and grouped by
 * day; each return to the screen starts again at one page and reloads. The content is never kept for later.
 * `all` holds the documents read so far, `total` how many there are.
 */
export function useRecentWriting() {
  const focused = useContext(ScreenFocusContext);
  const { ready } = useSync();
  const now = useAppClock();
  const [limit, setLimit] = useState(RECENT_PAGE_SIZE);
  const { query } = useLibraryQuery<RecentWritingData>({
    name: 'recent-writing', details: [limit], keepPreviousDetails: true, active: focused, staleTime: 0, gcTime: 0,
    load: (repository, signal) => loadRecentWriting(repository, signal, limit),
  });
  const { refetch } = query;
  useEffect(() => {
    if (!focused) return;
    setLimit(RECENT_PAGE_SIZE);
    if (ready) void refetch();
  }, [focused, ready, refetch]);
  const all: HomeDocument[] = query.data?.documents ?? [];
  const total = query.data?.total ?? 0;
  const sections = useMemo(() => groupRecentDocuments(all.slice(0, limit), now), [all, limit, now]);
  return { query, sections, all, total, setLimit, limit, now, pageSize: RECENT_PAGE_SIZE };
}
