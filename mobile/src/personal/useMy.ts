import { useCallback, useContext, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocalContent } from '@/content';
import { userFacingError } from '@/errors';
import { useLibraryQuery } from '@/library/libraryQuery';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { useSync } from '@/sync/context/SyncProvider';
import { type MyProfile, loadMyProfile } from './profile';

/** How long the profile stays cached after its last use, in ms. */
export const MY_PROFILE_CACHE_MS = 120_000;

/** The sheets of the personal page. */
export type MySheetName = 'disconnect' | 'restart' | 'accountDeletion';

/** The message line: a success or a failure text. */
export interface MyMessage {
  readonly tone: 'success' | 'error';
  readonly text: string;
}

/** How `perform` reports an action's end. */
export interface PerformOptions {
  /** Catalogue key shown when the action succeeds. */
  readonly success?: string;
  readonly closeSheet?: boolean;
  readonly reload?: boolean;
  /** Fallback key of `userFacingError` for a failure. */
  readonly failure?: string;
}

/** The page model of the personal page. */
export function useMy() {
  const { t } = useTranslation();
  const sync = useSync();
  const { getRepository } = useLocalContent();
  const focused = useContext(ScreenFocusContext);
  const { query } = useLibraryQuery<MyProfile>({
    name: 'my-profile', active: focused, staleTime: 0, gcTime: MY_PROFILE_CACHE_MS,
    load: (repository) => loadMyProfile(repository),
  });
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [message, setMessage] = useState<MyMessage | null>(null);
  const [sheet, setSheet] = useState<MySheetName | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const { refetch } = query;

  // One action at a time: others are ignored while one runs.
  const perform = useCallback(async (action: () => Promise<unknown>, options: PerformOptions = {}): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    setMessage(null);
    try {
      const result = await action();
      if (result === 'cancelled') return false;
      if (options.reload) await refetch();
      if (options.success) setMessage({ tone: 'success', text: t(options.success) });
      if (options.closeSheet) setSheet(null);
      return true;
    } catch (error) {
      setMessage({ tone: 'error', text: userFacingError(error, options.failure ?? 'my.actionError') });
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, [refetch, t]);

  const toggle = useCallback((row: string) => setExpanded((current) => (current === row ? null : row)), []);
  const openSheet = useCallback((name: MySheetName) => {
    setMessage(null);
    setSheet(name);
  }, []);

  return {
    query, profile: query.data, sync, getRepository, busy, message, setMessage, perform, sheet, openSheet,
    closeSheet: () => setSheet(null), expanded, toggle, reload: refetch,
  };
}

/** What `useMy` gives. */
export type MyModel = ReturnType<typeof useMy>;
