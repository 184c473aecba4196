import { useContext, useEffect, useRef, useState } from 'react';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync/context/SyncProvider';
import { useLibraryQuery } from '../libraryQuery';
import { type HomeData, loadHome } from '../loadHome';
import { nextGreetingPrompt } from './greeting';

/** Freshness of the home content, in ms. */
export const HOME_STALE_MS = 30_000;
/** How long the home content stays cached after its last use, in ms. */
export const HOME_CACHE_MS = 120_000;

/** The home query, shared by the home screen and the sidebar's recent books. */
export function useHomeQuery(active: boolean) {
  return useLibraryQuery<HomeData>({
    name: 'home', active, staleTime: HOME_STALE_MS, gcTime: HOME_CACHE_MS,
    load: (repository, signal) => loadHome(repository, signal),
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
