import { useEffect, useRef } from 'react';
import { useSearchParams } from 'react-router';
import type { FormDocumentState } from '@/editor/autosave';

/**
 * Once a new document has a body and nothing is pending or failed, the address gains `savedDocumentId`
 * (replacing the history entry), so that a reload reopens the stored document. Once per session.
 */
export function useDraftLocation(state: FormDocumentState<unknown>): void {
  const [, setParams] = useSearchParams();
  const done = useRef(false);
  const { document, busy, error } = state;
  const stored = document.body !== '' && !busy && !error;
  useEffect(() => {
    if (done.current || !stored) return;
    done.current = true;
    setParams((params) => {
      const next = new URLSearchParams(params);
      next.set('savedDocumentId', document.id);
      return next;
    }, { replace: true });
  }, [stored, document.id, setParams]);
}
