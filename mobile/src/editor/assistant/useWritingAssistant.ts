import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  type AssistantSnapshot, type AssistantTurn, assistantHistory, aiModelKey, isPersonalAISelection, loadAssistantConversation,
  normalizeAIResult, resolveAIModel, saveAssistantConversation, settledAIModelKey,
} from '@/ai/assistant';
import { loadWritingModels, requestWritingAssistance } from '@/ai/server';
import { copyText } from '@/clipboard/copyText';
import { useNetwork } from '@/storage/network/NetworkProvider';

/** What the panel needs of the editor (the editor session's assistant adapter). */
export interface WritingAssistantEditor {
  readonly document: { id: string; body: string };
  snapshot(): Promise<AssistantSnapshot>;
  apply(action: 'append', text: string, snapshot: AssistantSnapshot): Promise<{ kind: 'applied' } | { kind: 'conflict'; message: string }>;
  undo(): Promise<void>;
  readonly canUndo: boolean;
  close(): void;
}

/** The query key of a document's model list. */
export const writingModelsKey = (documentId: string) => ['writing-ai-models', documentId] as const;

/**
 * The assistant's state for the editor's document: its stored conversation (loaded once the panel was
 * opened for it), the model list and choice, and one request at a time. A counter gives turn ids and
 * tells a request whether it is still the latest, so late text of a stopped or superseded one is dropped.
 */
export function useWritingAssistant(editor: WritingAssistantEditor, open: boolean) {
  const { t } = useTranslation();
  const network = useNetwork();
  const documentId = editor.document.id;
  const [openedFor, setOpenedFor] = useState<string | null>(null);
  // The document whose stored conversation the state holds; until it is this one, nothing is saved, so a
  // change of document never writes the previous one's conversation under the next one's key.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const ready = loadedFor === documentId;
  const [prompt, setPrompt] = useState('');
  const [turns, setTurns] = useState<AssistantTurn[]>([]);
  const [model, setModel] = useState('');
  const [notice, setNotice] = useState('');
  const [streaming, setStreaming] = useState(false);
  const counter = useRef(Date.now());
  const controller = useRef<AbortController | null>(null);
  const snapshotting = useRef(false);
  const current = useRef({ documentId, prompt, turns, model, editor });
  current.current = { documentId, prompt, turns, model, editor };

  const models = useQuery({
    queryKey: writingModelsKey(documentId),
    queryFn: () => loadWritingModels(),
    enabled: open,
    gcTime: 0,
    retry: false,
    meta: { persist: false },
  });
  const refetchModels = models.refetch;
  const reloadModels = useCallback(() => void refetchModels().catch(() => undefined), [refetchModels]);

  useEffect(() => {
    if (open) setOpenedFor(documentId);
  }, [open, documentId]);

  // A document's conversation, loaded when the panel is first opened for it.
  useEffect(() => {
    if (openedFor !== documentId) return undefined;
    counter.current += 1;
    controller.current?.abort();
    controller.current = null;
    setPrompt('');
    setTurns([]);
    setModel('');
    setNotice('');
    setStreaming(false);
    setLoadedFor(null);
    let live = true;
    void loadAssistantConversation(documentId).then((record) => {
      if (!live || !record) return;
      setTurns(record.turns);
      setPrompt(record.prompt);
      setModel(record.model);
      counter.current = Math.max(counter.current, ...record.turns.map((turn) => (typeof turn.id === 'number' ? turn.id : 0)));
    }, () => {
      if (live) setNotice(t('reading.error'));
    }).finally(() => {
      if (live) setLoadedFor(documentId);
    });
    return () => {
      live = false;
    };
  }, [openedFor, documentId, t]);

  // Closing the panel state stops its request.
  useEffect(() => () => {
    counter.current += 1;
    controller.current?.abort();
  }, []);

  useEffect(() => {
    if (!ready) return;
    void saveAssistantConversation(documentId, { prompt, model, turns }).catch(() => setNotice(t('reading.error')));
  }, [ready, documentId, prompt, model, turns, t]);

  const list = useMemo(() => models.data?.data ?? [], [models.data]);
  useEffect(() => {
    if (!ready || !models.data) return;
    const settled = settledAIModelKey(list, model);
    if (settled !== model) setModel(settled);
  }, [ready, models.data, list, model]);

  const updateTurn = useCallback((id: number, change: (turn: AssistantTurn) => AssistantTurn) => {
    setTurns((all) => all.map((turn) => (turn.id === id ? change(turn) : turn)));
  }, []);

  const run = useCallback(async (callback?: () => void) => {
    const state = current.current;
    if (!ready || controller.current || state.prompt.trim() === '') return;
    if (!network.isOnline) {
      setNotice(t('reading.aiOffline'));
      return;
    }
    const resolved = resolveAIModel(list, state.model);
    if (!resolved) {
      if (isPersonalAISelection(state.model)) setNotice(t('byok.unavailable'));
      reloadModels();
      return;
    }
    if (snapshotting.current) return;
    snapshotting.current = true;
    counter.current += 1;
    const before = counter.current;
    let snapshot: AssistantSnapshot;
    try {
      snapshot = await state.editor.snapshot();
    } catch {
      setNotice(t('reading.aiConflict'));
      return;
    } finally {
      snapshotting.current = false;
    }
    if (counter.current !== before || current.current.documentId !== state.documentId) return;
    const context = current.current.editor.document.body;
    const request = new AbortController();
    controller.current = request;
    counter.current += 1;
    const id = counter.current;
    const latest = () => counter.current === id;
    const text = state.prompt.trim();
    const history = assistantHistory(state.turns);
    setTurns((all) => [...all, { id, prompt: text, output: '', snapshot, status: 'streaming' }]);
    setPrompt('');
    callback?.();
    setNotice('');
    setStreaming(true);
    try {
      await requestWritingAssistance({
        provider: resolved.provider,
        model: resolved.id,
        ...(resolved.connectionId !== undefined ? { connectionId: resolved.connectionId } : {}),
        prompt: text,
        history,
        ...(context !== '' ? { context } : {}),
        signal: request.signal,
        onDelta: (piece) => {
          if (latest()) updateTurn(id, (turn) => ({ ...turn, output: turn.output + piece }));
        },
        onCancellationUnconfirmed: () => {
          // Only the stop of this very turn may have happened since.
          if (counter.current === id + 1 && current.current.documentId === state.documentId) setNotice(t('reading.aiCancellationUnconfirmed'));
        },
      });
      if (latest()) {
        updateTurn(id, (turn) => ({ ...turn, status: 'complete' }));
        reloadModels();
      }
    } catch {
      if (latest() && !request.signal.aborted) {
        setNotice(t('reading.error'));
        setPrompt((typed) => (typed === '' ? text : typed));
        reloadModels();
        updateTurn(id, (turn) => ({ ...turn, status: 'error' }));
      }
    } finally {
      if (request.signal.aborted && current.current.documentId === state.documentId) reloadModels();
      if (latest()) {
        controller.current = null;
        setStreaming(false);
      }
    }
  }, [ready, network.isOnline, list, t, reloadModels, updateTurn]);

  const stop = useCallback(() => {
    if (!controller.current) return;
    counter.current += 1;
    controller.current.abort();
    controller.current = null;
    setTurns((all) => all.map((turn) => (turn.status === 'streaming' ? { ...turn, status: 'stopped' } : turn)));
    setStreaming(false);
    reloadModels();
  }, [reloadModels]);

  const copy = useCallback(async (text: string) => {
    try {
      await copyText(text);
      setNotice(t('reading.aiCopied'));
    } catch {
      setNotice(t('reading.error'));
    }
  }, [t]);

  const apply = useCallback(async (turnId: number, action: 'append') => {
    const turn = current.current.turns.find((candidate) => candidate.id === turnId);
    if (!turn || turn.status === 'streaming' || turn.output.trim() === '') return;
    const result = await current.current.editor.apply(action, normalizeAIResult(turn.output), turn.snapshot);
    if (result.kind === 'conflict') setNotice(result.message);
  }, []);

  const shown = useMemo(() => turns.map((turn) => ({ ...turn, output: normalizeAIResult(turn.output) })), [turns]);
  const resolvedModel = resolveAIModel(list, model);

  return {
    ready, prompt, setPrompt, turns: shown, notice, streaming, model, setModel, models, resolvedModel, run, stop, copy, apply,
    modelKey: aiModelKey,
  };
}
