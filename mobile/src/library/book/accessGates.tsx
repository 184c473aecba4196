import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { useLocalContent } from '@/content';
import { ScreenState } from '@/kit/StateNotice';
import { routes } from '@/routing/routes';
import { checkSecurityAccess } from '@/security/checkSecurityAccess';
import { SecurityCheckFailure } from '@/security/screens/SecurityCheckFailure';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync/context/SyncProvider';

/** The book lock reads a gate needs. */
export interface BookGateLocks {
  exists(bookId: string): Promise<boolean>;
  isUnlocked(bookId: string): boolean;
  subscribe(listener: () => void): () => void;
  getRevision(bookId?: string): number;
}

/**
 * Shows its children only for a book without a PIN or one unlocked now; otherwise replaces the route by
 * the book's unlock route with the current path to return to. Re-checks whenever that book's lock changes.
 */
export function BookAccessGate({ bookId, children, locks = bookPassword }: { bookId: string; children: ReactNode; locks?: BookGateLocks }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const revision = useSyncExternalStore(locks.subscribe, () => locks.getRevision(bookId));
  const [state, setState] = useState<{ key: string; outcome: 'open' | 'failed' } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const key = `${bookId}:${revision}:${attempt}`;
  const returnTo = location.pathname + location.search;
  useEffect(() => {
    let live = true;
    checkSecurityAccess(locks.exists(bookId)).then((hasPin) => {
      if (!live) return;
      if (!hasPin || locks.isUnlocked(bookId)) setState({ key, outcome: 'open' });
      else navigate(routes.bookUnlock(bookId, returnTo), { replace: true });
    }, () => live && setState({ key, outcome: 'failed' }));
    return () => {
      live = false;
    };
    // The return path is read when the check starts; a later path change does not re-check.
  }, [key, bookId, locks, navigate]);
  if (state?.key === key && state.outcome === 'failed') return <SecurityCheckFailure onRetry={() => setAttempt((value) => value + 1)} />;
  // A book that was open stays shown while a lock change is checked again.
  if (state?.outcome === 'open' && (state.key === key || state.key.startsWith(`${bookId}:`))) return <>{children}</>;
  return <ScreenState kind="loading" loadingPresentation="delayed" title={t('appMessages.message259')} />;
}

/**
 * Once sync is ready, reads the document and shows its children inside the gate of its book; a missing
 * document shows "appMessages.message064", a failed read "reading.error", both with a retry. Reads again
 * when the content changes.
 */
export function DocumentAccessGate({ documentId, children }: { documentId: string; children: ReactNode }) {
  const { t } = useTranslation();
  const { ready, contentRevision } = useSync();
  const { getRepository } = useLocalContent();
  const [attempt, setAttempt] = useState(0);
  const [result, setResult] = useState<{ key: string; bookId?: string; outcome: 'found' | 'missing' | 'failed' } | null>(null);
  const key = `${documentId}:${contentRevision}:${attempt}`;
  useEffect(() => {
    if (!ready) return undefined;
    let live = true;
    getRepository().then((store) => store.getDocument(documentId)).then(
      (document) => live && setResult(document ? { key, bookId: document.bookId, outcome: 'found' } : { key, outcome: 'missing' }),
      () => live && setResult({ key, outcome: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, [ready, key, documentId, getRepository]);
  const retry = () => setAttempt((value) => value + 1);
  if (result?.outcome === 'found' && result.bookId !== undefined) return <BookAccessGate bookId={result.bookId}>{children}</BookAccessGate>;
  if (result?.key === key && result.outcome === 'missing') {
    return <ScreenState kind="empty" title={t('appMessages.message064')} actionLabel={t('reading.retry')} onAction={retry} />;
  }
  if (result?.key === key && result.outcome === 'failed') {
    return <ScreenState kind="error" title={t('reading.error')} actionLabel={t('reading.retry')} onAction={retry} />;
  }
  return <ScreenState kind="loading" loadingPresentation="delayed" title={t('appMessages.message054')} />;
}
