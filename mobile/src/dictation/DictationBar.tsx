import { useTranslation } from 'react-i18next';

import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Card } from '@/kit/Card';

import type { DictationState } from './WritingDictation';

// Failures the user caused or that need no explanation leave the bar hidden.
const QUIET_ERRORS = new Set(['recognition-failed', 'no-speech', 'timeout', 'cancelled']);

const ERROR_KEYS: Record<string, string> = {
  'permission-denied': 'permissionDenied',
  'unsupported-locale': 'unsupportedLocale',
  'on-device-unavailable': 'unsupportedLocale',
  unavailable: 'unavailable',
  network: 'networkError',
  'no-speech': 'noSpeech',
  audio: 'audioError',
  'document-changed': 'documentChanged',
};

/** The key under "editor.dictation." of the bar's status line, or null when the bar is hidden. */
export function dictationStatusKey(state: Pick<DictationState, 'phase' | 'error'>): string | null {
  if (state.phase === 'idle' || state.phase === 'listening') return null;
  if (state.phase === 'error') return QUIET_ERRORS.has(state.error) ? null : (ERROR_KEYS[state.error] ?? 'error');
  return state.phase;
}

/** Props of `DictationBar`. */
export interface DictationBarProps {
  state: DictationState;
  onCancel: () => void;
  onCopy: () => void;
  onSettings: () => void;
  settingsError?: boolean;
}

/** The dictation's status card: progress while starting and finishing, failures with what to do next, the transcript. */
export function DictationBar({ state, onCancel, onCopy, onSettings, settingsError = false }: DictationBarProps) {
  const { t } = useTranslation();
  const key = dictationStatusKey(state);
  if (key === null) return null;
  const isError = state.phase === 'error';
  const permissionDenied = isError && state.error === 'permission-denied';
  return (
    <Card tone={isError ? 'error' : 'default'}>
      {/* Each sentence on a line of its own: status, what went wrong, the transcript, the privacy note. */}
      <div className="dictation-bar" data-testid="dictation-bar" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
        <AppText as="p" role={isError ? 'alert' : 'status'} aria-live="polite" style={{ margin: 0 }}>
          {t(`editor.dictation.${key}`)}
        </AppText>
        {permissionDenied && settingsError ? <AppText as="p" style={{ margin: 0 }}>{t('editor.dictation.settingsOpenFailed')}</AppText> : null}
        {state.text ? (
          <AppText as="p" className="dictation-bar__transcript" style={{ margin: 0, userSelect: 'text', WebkitLineClamp: 3, display: '-webkit-box', WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>
            {state.text}
          </AppText>
        ) : null}
        <AppText as="p" style={{ margin: 0 }}>{t('editor.dictation.processing')}</AppText>
        <div className="dictation-bar__actions" style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          <AppText>{t('editor.dictation.automaticLanguage', { locale: state.locale })}</AppText>
          {permissionDenied ? <Button size="sm" label={t('editor.dictation.openSettings')} onPress={onSettings} /> : null}
          {isError && state.text ? <Button size="sm" label={t('editor.dictation.copy')} onPress={onCopy} /> : null}
          <Button
            size="sm"
            variant="secondary"
            label={t('editor.dictation.cancel')}
            disabled={state.phase === 'finishing'}
            onPress={onCancel}
          />
        </div>
      </div>
    </Card>
  );
}
