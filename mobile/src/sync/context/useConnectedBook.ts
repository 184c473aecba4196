import { useContext, useEffect, useRef, useState } from 'react';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { useSync, useSyncSession } from './SyncProvider';

/** Fails with an error named "AbortError" once the signal is aborted. */
export function checkQueryActivity(signal: AbortSignal): void {
  if (!signal.aborted) return;
  const error = new Error('Screen query cancelled');
  error.name = 'AbortError';
  throw error;
}

/** The repository reads a connected book load needs. */
export interface ConnectedBookRepository {
  getBook(bookId: string): Promise<{ readonly coverAttachmentId?: string } | undefined>;
  hasAttachmentContent(contentHash: string): Promise<boolean>;
}

/**
 * Brings a book up to date from the cloud: syncs (stopping when no sync can run now), then downloads its
 * cover when the bytes are missing. The signal is checked before every step.
 */
export async function loadConnectedBook(
  bookId: string,
  refresh: () => Promise<boolean>,
  openRepository: () => Promise<ConnectedBookRepository>,
  download: (hashes: readonly string[]) => Promise<unknown>,
  signal: AbortSignal,
): Promise<void> {
  checkQueryActivity(signal);
  if (!(await refresh())) return;
  checkQueryActivity(signal);
  const repository = await openRepository();
  checkQueryActivity(signal);
  const cover = (await repository.getBook(bookId))?.coverAttachmentId;
  checkQueryActivity(signal);
  if (cover === undefined || (await repository.hasAttachmentContent(cover))) return;
  checkQueryActivity(signal);
  await download([cover]);
}

/**
 * Each time the screen gains focus while a cloud is connected and neither skip flag is set, refreshes the
 * book from the cloud and then the view. Losing focus aborts the run.
 */
export function useConnectedBook(bookId: string, refreshView: () => void, bookKnown: boolean, loadingBook: boolean): { loading: boolean; failed: boolean } {
  const session = useSyncSession();
  const connected = useSync().connection.kind === 'connected';
  const focused = useContext(ScreenFocusContext);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const refresh = useRef(refreshView);
  refresh.current = refreshView;

  useEffect(() => {
    if (!focused || !connected || bookKnown || loadingBook) return undefined;
    const abort = new AbortController();
    setLoading(true);
    setFailed(false);
    // Read only after a refresh ran, which needs the active backend.
    const repository = () => session.activeBackend()!.getContentStore();
    loadConnectedBook(bookId, () => session.refreshConnectedContent(), repository, (hashes) => session.downloadAttachments(hashes), abort.signal)
      .catch(() => {
        if (!abort.signal.aborted) setFailed(true);
      })
      .finally(() => {
        if (abort.signal.aborted) return;
        refresh.current();
        setLoading(false);
      });
    return () => {
      abort.abort();
      setLoading(false);
    };
  }, [session, focused, connected, bookId, bookKnown, loadingBook]);

  return { loading, failed };
}
