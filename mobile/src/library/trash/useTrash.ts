import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import type { SqliteContentStore } from '@/content';
import { useLocalContent } from '@/content';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { bookPassword } from '@/security/stores';
import { checkQueryActivity } from '@/sync/context/useConnectedBook';
import { useLibraryQuery } from '../libraryQuery';
import { type BookLockReader, readBookLocks } from '../loadHome';
import { type TrashEntry, visibleTrash } from './visibleTrash';

/** The trash as the screen lists it, read with the book locks of the moment. */
export async function loadTrash(
  getRepository: () => Promise<Pick<SqliteContentStore, 'listTrash'>>,
  signal: AbortSignal,
  locks: BookLockReader = bookPassword,
): Promise<TrashEntry[]> {
  const repository = await getRepository();
  checkQueryActivity(signal);
  const [items, { lockedBookIds }] = await Promise.all([repository.listTrash(), readBookLocks(locks)]);
  checkQueryActivity(signal);
  return visibleTrash(items, lockedBookIds);
}

/** What `useTrash` answers. */
export interface Trash {
  readonly items: TrashEntry[];
  /** True only for the first load. */
  readonly loading: boolean;
  readonly failed: boolean;
  /** The item being restored; every restore waits while one runs. */
  readonly restoringId: string | null;
  reload(): void;
  restore(item: TrashEntry): Promise<boolean>;
}

/**
 * The trash list, read on entry and again with every new content revision (purges and deletions from
 * other devices show at once), and the restore of one item at a time.
 */
export function useTrash(locks: BookLockReader = bookPassword): Trash {
  const focused = useContext(ScreenFocusContext);
  const { getRepository } = useLocalContent();
  const { query } = useLibraryQuery<TrashEntry[]>({
    name: 'trash', active: focused, staleTime: 0, gcTime: 0,
    load: (repository, signal) => loadTrash(repository, signal, locks),
  });
  const [restoringId, setRestoringId] = useState<string | null>(null);
  const running = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const { refetch } = query;
  const restore = useCallback(async (item: TrashEntry) => {
    if (running.current || item.restoreBlocked) return false;
    running.current = true;
    setRestoringId(item.id);
    try {
      const repository = await getRepository();
      if (item.entityType === 'book') await repository.restoreBook(item.id);
      else await repository.restoreDocument(item.id);
      await refetch();
      return true;
    } catch {
      return false;
    } finally {
      running.current = false;
      if (mounted.current) setRestoringId(null);
    }
  }, [getRepository, refetch]);
  return {
    items: query.data ?? [],
    loading: query.isPending,
    failed: query.isError && query.data === undefined,
    restoringId,
    reload: () => void refetch(),
    restore,
  };
}
