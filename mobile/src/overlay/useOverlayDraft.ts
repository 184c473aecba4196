import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { OverlayDraftContextValue } from '@/kit/overlayContexts';

/** The unsaved-input guard of one overlay. */
export interface OverlayDraft {
  context: OverlayDraftContextValue;
  /** The discard prompt is showing. */
  confirming: boolean;
  requestClose(action?: () => void): void;
  /** A dialog's close: answers "keep" while the discard prompt shows, else closes through the guard. */
  dismiss(onClose: () => void): void;
  keep(): void;
  discard(): void;
}

/**
 * Guards an overlay against losing typed input: closing asks "discard?" when the overlay says it has
 * unsaved changes, or, with input tracking, when some registered input is not empty.
 */
export function useOverlayDraft(active: boolean, onClose: () => void, hasUnsavedChanges = false, trackInputDraft = true): OverlayDraft {
  const inputs = useRef(new Map<string, string>());
  const pending = useRef<(() => void) | null>(null);
  const [confirming, setConfirming] = useState(false);
  const latest = useRef({ active, onClose, hasUnsavedChanges, trackInputDraft });
  latest.current = { active, onClose, hasUnsavedChanges, trackInputDraft };

  useEffect(() => {
    if (active) return;
    inputs.current.clear();
    pending.current = null;
    setConfirming(false);
  }, [active]);

  const requestClose = useCallback((action?: () => void) => {
    const current = latest.current;
    if (!current.active) return;
    const run = action ?? current.onClose;
    const typed = current.trackInputDraft && [...inputs.current.values()].some((text) => text.length > 0);
    if (current.hasUnsavedChanges || typed) {
      pending.current = run;
      setConfirming(true);
    } else {
      run();
    }
  }, []);

  const keep = useCallback(() => {
    pending.current = null;
    setConfirming(false);
  }, []);

  const discard = useCallback(() => {
    const run = pending.current;
    pending.current = null;
    setConfirming(false);
    run?.();
  }, []);

  const context = useMemo<OverlayDraftContextValue>(() => ({
    active,
    setInput: (key, text) => { inputs.current.set(key, text); },
    removeInput: (key) => { inputs.current.delete(key); },
    requestClose,
  }), [active, requestClose]);

  // Reads this render's prompt state, as the dialog that calls it does.
  const dismiss = (onClose: () => void) => {
    if (confirming) keep();
    else requestClose(onClose);
  };

  return { context, confirming, requestClose, dismiss, keep, discard };
}
