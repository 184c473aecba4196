import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { LibraryCodeSaveResult } from './libraryCode';

/** How long a copy or save message stays, in milliseconds. */
export const CLIPBOARD_FEEDBACK_MS = 2_000;

/** One short message after an action: a success or a failure. */
export interface TimedFeedback {
  tone: 'success' | 'error';
  text: string;
}

/** A message that disappears `durationMs` after it was shown; a new message restarts the wait. */
export function useTimedFeedback(durationMs: number = CLIPBOARD_FEEDBACK_MS) {
  const [feedback, setFeedback] = useState<TimedFeedback | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const clear = useCallback(() => {
    clearTimeout(timer.current);
    setFeedback(null);
  }, []);
  const show = useCallback((next: TimedFeedback) => {
    clearTimeout(timer.current);
    setFeedback(next);
    timer.current = setTimeout(() => setFeedback(null), durationMs);
  }, [durationMs]);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { feedback, show, clear };
}

/**
 * Reports the end of a library code save through a timed message: written files and browser downloads
 * are confirmed, a closed dialog says nothing, a failure says the file could not be saved.
 */
export function useResultFeedback(show: (feedback: TimedFeedback) => void, clear: () => void) {
  const { t } = useTranslation();
  const report = useCallback((result: LibraryCodeSaveResult) => {
    if (result === 'cancelled') clear();
    else show({ tone: 'success', text: t(result === 'saved' ? 'onboarding.result.saved' : 'onboarding.result.downloadRequested') });
  }, [show, clear, t]);
  const fail = useCallback(() => show({ tone: 'error', text: t('onboarding.errors.save') }), [show, t]);
  return { report, fail };
}
