import { useContext, useEffect, useRef, useState } from 'react';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync/context/SyncProvider';
import { useAppClock } from '@/lifecycle/appClock';
import type { HomeBook } from '../homeContent';
import { useLibraryQuery } from '../libraryQuery';
import { type HomeData, checkQueryActivity, defaultLibraryLoadServices, loadHome, loadHomeBooks } from '../loadHome';
import { localDate } from './widgets/TodayDiaryWidget';
import { nextGreetingPrompt } from './greeting';

/** Freshness of the home content, in ms. */
export const HOME_STALE_MS = 30_000;
/** How long the home content stays cached after its last use, in ms. */
export const HOME_CACHE_MS = 120_000;

/** The home query, shared by the home screen and the screens that pick a book; a new day reads it again. */
export function useHomeQuery(active: boolean) {
  const today = localDate(useAppClock());
  return useLibraryQuery<HomeData>({
    name: 'home', details: [today], active, staleTime: HOME_STALE_MS, gcTime: HOME_CACHE_MS,
    load: (repository, signal) => loadHome(repository, signal),
  });
}

/** The shelf's books alone (counts, activity, locks), as the navigation sidebar's recent books read them. */
export function useHomeBooksQuery(active: boolean) {
  return useLibraryQuery<HomeBook[]>({
    name: 'home-books', active, staleTime: HOME_STALE_MS, gcTime: HOME_CACHE_MS,
    load: async (getRepository, signal) => {
      checkQueryActivity(signal);
      const repository = await getRepository();
      checkQueryActivity(signal);
      return (await loadHomeBooks(repository, signal, defaultLibraryLoadServices)).books;
    },
  });
}

/**
 * The home content while the screen has focus; each return to the screen locks every unlocked book again,
 * chooses a new greeting prompt and reloads.
 */
export function useHome() {
  const focused = useContext(ScreenFocusContext);
  const { ready } = useSync();
  const { query, queryKey } = useHomeQuery(focused);
  const [prompt, setPrompt] = useState(() => nextGreetingPrompt(undefined));
  const previous = useRef(prompt);
  const { refetch } = query;
  useEffect(() => {
    if (!focused) return;
    bookPassword.lockAll();
    setPrompt(() => {
      const next = nextGreetingPrompt(previous.current);
      previous.current = next;
      return next;
    });
  }, [focused]);
  useEffect(() => {
    if (focused && ready) void refetch();
  }, [focused, ready, refetch]);
  return { query, queryKey, prompt };
}
