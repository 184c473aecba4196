import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { LibraryIdentity } from '@/identity';
import { copyLibraryCode, saveLibraryCodeAsImage, saveLibraryCodeAsText, type LibraryCodeSaveResult } from './libraryCode';
import { completeOnboarding, finishLibraryCreation, loadNewLibraryIdentity } from './libraryCreation';
import { onboardingErrorText } from './onboardingErrorText';
import { useResultFeedback, useTimedFeedback } from './useTimedFeedback';

type CodeLoad =
  | { state: 'loading' }
  | { state: 'loaded'; identity: LibraryIdentity | null; ready: boolean; error: string | null };

/**
 * The code screen's model: loads the library created here and records it (again, when recording
 * failed before), copies and saves its code with a timed message, and enters the library.
 */
export function useNewLibraryCode() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [load, setLoad] = useState<CodeLoad>({ state: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const [finishError, setFinishError] = useState<string | null>(null);
  const [entering, setEntering] = useState(false);
  const entry = useRef(false);
  const { feedback, show, clear } = useTimedFeedback();
  const saveFeedback = useResultFeedback(show, clear);

  useEffect(() => {
    let current = true;
    setLoad({ state: 'loading' });
    setFinishError(null);
    void (async () => {
      let identity: LibraryIdentity | null = null;
      try {
        identity = await loadNewLibraryIdentity();
        if (identity !== null) await finishLibraryCreation(identity);
        if (current) setLoad({ state: 'loaded', identity, ready: identity !== null, error: null });
      } catch (failure) {
        if (current) setLoad({ state: 'loaded', identity, ready: false, error: onboardingErrorText(failure, 'onboarding.errors.settings', t) });
      }
    })();
    return () => {
      current = false;
    };
  }, [attempt, t]);

  const identity = load.state === 'loaded' ? load.identity : null;
  const code = identity?.displayUid ?? null;

  const copy = useCallback(async () => {
    if (code === null) return;
    try {
      await copyLibraryCode(code);
      show({ tone: 'success', text: t('onboarding.result.copied') });
    } catch {
      show({ tone: 'error', text: t('onboarding.errors.copy') });
    }
  }, [code, show, t]);

  const save = useCallback(async (saveAs: (code: string) => Promise<LibraryCodeSaveResult>) => {
    if (code === null) return;
    try {
      saveFeedback.report(await saveAs(code));
    } catch {
      saveFeedback.fail();
    }
  }, [code, saveFeedback]);

  const enterLibrary = useCallback(async () => {
    if (entry.current) return;
    entry.current = true;
    setEntering(true);
    setFinishError(null);
    try {
      navigate(await completeOnboarding(), { replace: true });
    } catch (failure) {
      setFinishError(onboardingErrorText(failure, 'onboarding.errors.finish', t));
      entry.current = false;
      setEntering(false);
    }
  }, [navigate, t]);

  return {
    loading: load.state === 'loading',
    code,
    ready: load.state === 'loaded' && load.ready,
    error: finishError ?? (load.state === 'loaded' ? load.error : null),
    redirectToStart: load.state === 'loaded' && load.identity === null && load.error === null,
    feedback,
    entering,
    copy,
    saveAsText: () => save(saveLibraryCodeAsText),
    saveAsImage: () => save(saveLibraryCodeAsImage),
    enterLibrary,
    retry: () => setAttempt((n) => n + 1),
  };
}
