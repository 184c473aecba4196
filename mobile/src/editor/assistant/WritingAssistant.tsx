import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isPersonalAISelection } from '@/ai/assistant';
import { SafeMarkdown } from '@/editor/renderer';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { AIModelPickerSheet, modelName } from './AIModelPickerSheet';
import { OverlayDismissPressable } from './OverlayDismissPressable';
import { useWritingAssistant, type WritingAssistantEditor } from './useWritingAssistant';

/** The suggestion chips, in order, under "editor.ai.suggestions.". */
export const SUGGESTIONS = ['scene', 'polishDiary', 'continueWriting', 'essayIdeas', 'emotional'] as const;
/** How close to the end of the body the writer must be for it to follow new output. */
const FOLLOW_DISTANCE = 80;

/**
 * The writing assistant: a tab at the editor's right edge and the panel it opens, with the document's
 * conversation, the model choice and the request input.
 */
export function WritingAssistant({ editor, request, onClose }: {
  editor: WritingAssistantEditor;
  request?: { id: number; prompt: string } | null;
  onClose?: () => void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [open, setOpen] = useState(false);
  const [picking, setPicking] = useState(false);
  const assistant = useWritingAssistant(editor, open);
  const input = useRef<HTMLTextAreaElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  const handled = useRef<number | null>(null);
  const list = assistant.models.data?.data ?? [];
  const loadingList = assistant.models.isPending && open;

  useEffect(() => {
    if (request) setOpen(true);
  }, [request]);

  // Each request once, after the conversation is loaded: its prompt goes into the input.
  const { ready, setPrompt } = assistant;
  useEffect(() => {
    if (!request || !ready || !open || handled.current === request.id) return;
    handled.current = request.id;
    if (request.prompt !== '') setPrompt(request.prompt);
    input.current?.focus();
  }, [request, ready, open, setPrompt]);

  useEffect(() => {
    const element = body.current;
    if (element && following.current) element.scrollTop = element.scrollHeight;
  }, [assistant.turns]);

  const close = useCallback(() => {
    setOpen(false);
    setPicking(false);
    onClose?.();
    editor.close();
  }, [onClose, editor]);

  const send = () => void assistant.run(() => {
    if (input.current) input.current.value = '';
  });

  let modelLabel = t('reading.aiModel');
  if (assistant.resolvedModel) modelLabel = modelName(assistant.resolvedModel, t);
  else if (isPersonalAISelection(assistant.model)) modelLabel = t('byok.unavailable');
  else if (list[0]) modelLabel = modelName(list[0], t);
  const lastTurn = assistant.turns.at(-1);

  if (!open) {
    return (
      <button
        type="button"
        data-testid="ai-tab"
        aria-label={t('editor.ai.open')}
        onClick={() => setOpen(true)}
        style={{
          position: 'fixed', right: 0, top: '40%', zIndex: 20, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 4,
          padding: '10px 6px', borderRadius: '10px 0 0 10px', border: 'none', background: colors.primary, color: colors.onPrimary, cursor: 'pointer',
        }}
      >
        <Icon name="ai" size={18} color={colors.onPrimary} />
        <span style={{ fontSize: 12 }}>{t('editor.ai.title').split(/\s+/)[0]}</span>
      </button>
    );
  }

  return (
    <div style={{ position: 'fixed', inset: 0, zIndex: 40, display: 'flex', justifyContent: 'flex-end' }}>
      <OverlayDismissPressable onDismiss={close} label={t('appMessages.message095')} testId="ai-dim" style={{ flex: 1, background: '#0006' }} />
      <aside
        data-testid="ai-panel"
        aria-label={t('editor.ai.title')}
        style={{
          width: '80%', maxWidth: 560, height: '100%', display: 'flex', flexDirection: 'column', background: colors.background,
          color: colors.onSurface, boxShadow: '-4px 0 16px #0003',
        }}
      >
        <header style={{ display: 'flex', alignItems: 'flex-start', gap: 8, padding: 16, borderBottom: `1px solid ${colors.outlineVariant}` }}>
          <div style={{ flex: 1 }}>
            <h2 style={{ margin: 0, fontSize: 18 }}>{t('editor.ai.title')}</h2>
            <p style={{ margin: '4px 0 0', fontSize: 13, color: colors.onSurfaceVariant }}>{t('editor.ai.description')}</p>
          </div>
          <button type="button" data-testid="ai-close" aria-label={t('appMessages.message095')} onClick={close} style={{ background: 'none', border: 'none', cursor: 'pointer' }}>
            <Icon name="close" size={20} color={colors.onSurface} />
          </button>
        </header>
        <div
          ref={body}
          data-testid="ai-body"
          onScroll={(event) => {
            const element = event.currentTarget;
            following.current = element.scrollHeight - element.scrollTop - element.clientHeight <= FOLLOW_DISTANCE;
          }}
          style={{ flex: 1, overflowY: 'auto', padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }}
        >
          <p style={{ margin: 0, fontWeight: 600, fontSize: 13 }}>{t('editor.ai.suggestionsTitle')}</p>
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
            {SUGGESTIONS.map((key) => (
              <button
                key={key}
                type="button"
                onClick={() => assistant.setPrompt(t(`editor.ai.suggestions.${key}`))}
                style={{ borderRadius: 16, border: `1px solid ${colors.outlineVariant}`, background: colors.surfaceContainer, color: colors.onSurface, padding: '4px 10px', fontSize: 13, cursor: 'pointer' }}
              >
                {t(`editor.ai.suggestions.${key}`)}
              </button>
            ))}
          </div>
          <p style={{ margin: 0, fontSize: 12, color: colors.onSurfaceVariant }}>{t('reading.aiDocumentContextNotice')}</p>
          {assistant.models.isError ? (
            <div role="alert" style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
              <span>{t('reading.error')}</span>
              <Button label={t('reading.retry')} variant="secondary" size="sm" onPress={() => void assistant.models.refetch()} />
            </div>
          ) : null}
          {assistant.notice ? <p role="status" data-testid="ai-notice" style={{ margin: 0, fontSize: 13, color: colors.primary }}>{assistant.notice}</p> : null}
          {assistant.turns.map((turn) => (
            <article key={turn.id} data-testid="ai-turn" data-status={turn.status} style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
              <div style={{ display: 'flex', gap: 6, alignItems: 'flex-start', alignSelf: 'flex-end', maxWidth: '90%' }}>
                <p data-testid="ai-turn-prompt" style={{ margin: 0, padding: '8px 12px', borderRadius: 12, background: colors.surfaceContainer, whiteSpace: 'pre-wrap' }}>{turn.prompt}</p>
                <button type="button" aria-label={t('reading.aiCopy')} onClick={() => void assistant.copy(turn.prompt)} style={{ background: 'none', border: 'none', cursor: 'pointer' }}>
                  <Icon name="copy" size={16} color={colors.onSurfaceVariant} />
                </button>
              </div>
              {turn.status === 'streaming' && turn.output === '' ? (
                <p role="status" style={{ margin: 0, fontSize: 13, color: colors.onSurfaceVariant }}>{t('reading.aiThinking')}</p>
              ) : null}
              {turn.output !== '' ? (
                <div data-testid="ai-turn-output">
                  <SafeMarkdown reading>{turn.output}</SafeMarkdown>
                </div>
              ) : null}
              {turn.output.trim() !== '' ? (
                <div style={{ display: 'flex', gap: 8 }}>
                  <Button
                    label={t('reading.aiInsert')}
                    size="sm"
                    variant="secondary"
                    disabled={turn.status === 'streaming'}
                    onPress={() => void assistant.apply(turn.id, 'append')}
                  />
                  <Button label={t('reading.aiCopy')} size="sm" variant="ghost" onPress={() => void assistant.copy(turn.output)} />
                </div>
              ) : null}
            </article>
          ))}
          {editor.canUndo && lastTurn ? (
            <Button label={t('reading.aiUndo')} size="sm" variant="ghost" prefixIcon="undo" onPress={() => void editor.undo()} />
          ) : null}
        </div>
        <footer style={{ padding: 12, borderTop: `1px solid ${colors.outlineVariant}`, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <button
            type="button"
            data-testid="ai-model-row"
            disabled={assistant.streaming || loadingList}
            onClick={() => setPicking(true)}
            style={{ display: 'flex', gap: 6, alignItems: 'center', background: 'none', border: 'none', color: colors.onSurfaceVariant, fontSize: 13, cursor: 'pointer', padding: 0 }}
          >
            <span>{t('reading.aiModel')}</span>
            <span style={{ color: colors.onSurface }}>{modelLabel}</span>
          </button>
          <div style={{ display: 'flex', gap: 8, alignItems: 'flex-end' }}>
            <textarea
              ref={input}
              data-testid="ai-input"
              rows={2}
              value={assistant.prompt}
              placeholder={t('editor.ai.placeholder')}
              aria-label={t('editor.ai.placeholder')}
              onFocus={() => {
                following.current = true;
              }}
              onChange={(event) => assistant.setPrompt(event.target.value)}
              style={{ flex: 1, resize: 'vertical', borderRadius: 10, padding: 8, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, color: colors.onSurface, font: 'inherit' }}
            />
            {assistant.streaming ? (
              <Button label={t('reading.aiStop')} variant="secondary" onPress={assistant.stop} />
            ) : (
              <Button label={t('reading.aiSend')} disabled={assistant.prompt.trim() === '' || loadingList} onPress={send} />
            )}
          </div>
          <p style={{ margin: 0, fontSize: 11, color: colors.onSurfaceVariant }}>{t('reading.aiReal')}</p>
        </footer>
      </aside>
      <AIModelPickerSheet
        visible={picking}
        models={list}
        value={assistant.model}
        onClose={() => setPicking(false)}
        onChange={assistant.setModel}
      />
    </div>
  );
}
