import { useEffect, useRef } from 'react';
import { useSearchParams } from 'react-router';

/**
 * Once a new document is `stored` (it has a body and nothing is pending or failed), the address gains
 * `savedDocumentId` (replacing the history entry), so that a reload reopens the stored document. Once per
 * session.
 */
export function useDraftLocation(documentId: string, stored: boolean): void {
  const [, setParams] = useSearchParams();
  const done = useRef(false);
  useEffect(() => {
    if (done.current || !stored) return;
    done.current = true;
    setParams((params) => {
      const next = new URLSearchParams(params);
      next.set('savedDocumentId', documentId);
      return next;
    }, { replace: true });
  }, [stored, documentId, setParams]);
}
