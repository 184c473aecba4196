import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from 'react';

import { copyText } from '@/clipboard';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';

import { dictationEditorPorts, type DictationEditorBridge } from './editorPorts';
import { speechRecognitionRepository } from './speechRecognitionRepository';
import { WritingDictation, type DictationState } from './WritingDictation';

const TICK_MS = 150;

/** The dictation controller's state and actions for an editor screen. */
export interface ProseV2Dictation extends DictationState {
  settingsError: boolean;
  start: () => void;
  finish: () => void;
  cancel: () => void;
  copy: () => void;
  openSettings: () => void;
}

/**
 * Wires one dictation controller to the editor's command bridge and the application's life cycle:
 * going to the background cancels, every other change refreshes the locale, and a listening
 * dictation is checked every 150 ms for its end.
 */
export function useProseV2Dictation(bridge: DictationEditorBridge): ProseV2Dictation {
  const repository = speechRecognitionRepository;
  const controller = useMemo(
    () => new WritingDictation({ getService: repository.getService, ...dictationEditorPorts(bridge) }, repository.getLocale()),
    [bridge, repository],
  );
  const state = useSyncExternalStore(
    (listener) => controller.subscribe(listener),
    () => controller.snapshot(),
  );
  const [settingsError, setSettingsError] = useState(false);
  const { appState } = useOptionalLifecycle();

  useEffect(() => {
    void controller.initialize();
    return () => void controller.cancel();
  }, [controller]);

  useEffect(() => {
    if (appState === 'background') void controller.cancel('background');
    else controller.setLocale(repository.getLocale());
  }, [appState, controller, repository]);

  const listening = state.phase === 'listening';
  useEffect(() => {
    if (!listening) return;
    const timer = setInterval(() => controller.tick(), TICK_MS);
    return () => clearInterval(timer);
  }, [listening, controller]);

  const start = useCallback(() => {
    controller.setLocale(repository.getLocale());
    void controller.start();
  }, [controller, repository]);
  const finish = useCallback(() => void controller.finish(), [controller]);
  const cancel = useCallback(() => void controller.cancel(), [controller]);
  const copy = useCallback(() => void copyText(controller.snapshot().text).catch(() => undefined), [controller]);
  const openSettings = useCallback(() => {
    setSettingsError(false);
    repository.openSettings().catch(() => setSettingsError(true));
  }, [repository]);

  return { ...state, settingsError, start, finish, cancel, copy, openSettings };
}
