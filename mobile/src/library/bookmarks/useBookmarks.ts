import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { type ParagraphBookmark, loadBookmarks } from './loadBookmarks';

/** What `useBookmarks` answers. */
export interface Bookmarks {
  readonly items: ParagraphBookmark[];
  readonly loading: boolean;
  readonly error: boolean;
  retry(): void;
}

/**
 * The paragraph bookmarks while `visible`: loaded once, and again after every write the content store
 * reports; a load that finishes after a newer one began is ignored.
 */
export function useBookmarks(visible: boolean): Bookmarks {
  const { getRepository, subscribe } = useLocalContent();
  const [items, setItems] = useState<ParagraphBookmark[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState(false);
  const latest = useRef(0);
  const load = useCallback(() => {
    latest.current += 1;
    const ticket = latest.current;
    setLoading(true);
    loadBookmarks(getRepository).then(
      (found) => {
        if (ticket !== latest.current) return;
        setItems(found);
        setError(false);
        setLoading(false);
      },
      () => {
        if (ticket !== latest.current) return;
        setError(true);
        setLoading(false);
      },
    );
  }, [getRepository]);
  useEffect(() => {
    if (!visible) return undefined;
    load();
    const unsubscribe = subscribe(() => load());
    return () => {
      unsubscribe();
      // Whatever is still loading belongs to a list no longer shown.
      latest.current += 1;
    };
  }, [visible, load, subscribe]);
  return { items, loading, error, retry: load };
}
