// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AICompletionOptions, AIModelEntry } from '@/ai/server';
import { i18n } from '@/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { useWritingAssistant, type WritingAssistantEditor } from './useWritingAssistant';

const ai = vi.hoisted(() => ({
  models: [] as AIModelEntry[],
  loads: 0,
  requests: [] as AICompletionOptions[],
  complete: null as null | ((options: AICompletionOptions) => Promise<void>),
}));
vi.mock('@/ai/server', () => ({
  loadWritingModels: async () => {
    ai.loads += 1;
    return { data: ai.models };
  },
  requestWritingAssistance: (options: AICompletionOptions) => {
    ai.requests.push(options);
    return ai.complete ? ai.complete(options) : Promise.resolve();
  },
}));
vi.mock('@/storage/network/NetworkProvider', () => ({ useNetwork: () => ({ isOnline: true }) }));

const view = useTestRoot();
const server: AIModelEntry = { provider: 'openai', id: 'gpt-4o-mini', displayName: 'GPT-4o mini', usageMultiplier: 1 };
const snapshot = { revision: 3, activeBlockId: 'b1', blockText: 'Body', selection: { blockId: 'b1', start: 0, end: 0 } };
const editor: WritingAssistantEditor = {
  document: { id: 'doc-1', body: 'The whole document' },
  snapshot: async () => snapshot,
  apply: async () => ({ kind: 'applied' }),
  undo: async () => undefined,
  canUndo: false,
  close: () => undefined,
};
const conversationKey = (id: string) => `tavrin.preferences.ai-conversation.v1.${id}`;
const stored = (id = 'doc-1') => JSON.parse(localStorage.getItem(conversationKey(id)) ?? 'null') as
  { prompt: string; model: string; turns: { prompt?: string; status: string; context?: unknown }[] } | null;

// Renders the panel's hook for `shown`; the answer reads the latest state and shows another document in the same hook.
async function mount(shown: WritingAssistantEditor = editor, open = true) {
  let state: ReturnType<typeof useWritingAssistant> | undefined;
  const client = new QueryClient();
  // One component type for every render, so the hook stays mounted across documents.
  function Probe({ current, panelOpen }: { current: WritingAssistantEditor; panelOpen: boolean }) {
    state = useWritingAssistant(current, panelOpen);
    return null;
  }
  const render = (current: WritingAssistantEditor, panelOpen: boolean) => act(async () => view.root.render(
    <I18nextProvider i18n={i18n}><QueryClientProvider client={client}><Probe current={current} panelOpen={panelOpen} /></QueryClientProvider></I18nextProvider>,
  ));
  await render(shown, open);
  if (open) await vi.waitFor(() => expect(state?.ready && state.models.data).toBeTruthy());
  return Object.assign(() => state!, { show: render });
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  Object.assign(ai, { models: [server], loads: 0, requests: [], complete: null });
});

describe('useWritingAssistant', () => {
  it('rewrites a stored bare model id to its full key', async () => {
    localStorage.setItem('tavrin.preferences.ai-conversation.v1.doc-1', JSON.stringify({ prompt: 'draft', model: 'gpt-4o-mini', turns: [] }));
    const state = await mount();
    await vi.waitFor(() => expect(state().model).toBe('["openai","gpt-4o-mini"]'));
    expect(state().prompt).toBe('draft');
    await vi.waitFor(() => expect(stored()?.model).toBe('["openai","gpt-4o-mini"]'));
  });

  it('stops a request whose cancellation the backend does not confirm: the turn is stopped and the writer is told', async () => {
    ai.complete = (options) => new Promise((_resolve, reject) => {
      options.signal?.addEventListener('abort', () => {
        options.onCancellationUnconfirmed?.();
        reject(Object.assign(new Error('AI request cancelled'), { name: 'AbortError' }));
      });
      options.onDelta('Half an ');
    });
    const state = await mount();
    await act(async () => state().setPrompt('Continue this writing'));
    await act(async () => void state().run());
    await vi.waitFor(() => expect(state().streaming).toBe(true));
    expect(ai.requests[0]).toMatchObject({ provider: 'openai', model: 'gpt-4o-mini', prompt: 'Continue this writing', context: 'The whole document', history: [] });
    await act(async () => state().stop());
    await vi.waitFor(() => expect(state().notice).toBe(i18n.t('reading.aiCancellationUnconfirmed')));
    expect(state().turns.map((turn) => [turn.status, turn.output])).toEqual([['stopped', 'Half an']]);
    await vi.waitFor(() => expect(stored()?.turns.map((turn) => turn.status)).toEqual(['stopped']));
    expect(stored()?.turns[0]).not.toHaveProperty('context');
  });

  it.each([
    { panel: 'open', open: true },
    { panel: 'closed', open: false },
  ])('keeps each document\'s conversation under its own key when the document changes with the panel $panel', async ({ open }) => {
    const turn = (prompt: string) => ({ id: 1, prompt, output: 'Answer', snapshot, status: 'complete' });
    localStorage.setItem(conversationKey('doc-1'), JSON.stringify({ prompt: 'first draft', model: '["openai","gpt-4o-mini"]', turns: [turn('About one')] }));
    localStorage.setItem(conversationKey('doc-2'), JSON.stringify({ prompt: 'second draft', model: '["openai","gpt-4o-mini"]', turns: [turn('About two')] }));
    const state = await mount(editor, true);
    await vi.waitFor(() => expect(state().prompt).toBe('first draft'));
    if (!open) await state.show(editor, false);

    await state.show({ ...editor, document: { id: 'doc-2', body: 'Another document' } }, open);

    if (open) await vi.waitFor(() => expect(state().ready && state().prompt === 'second draft').toBe(true));
    else expect(state().ready).toBe(false);
    expect(stored('doc-2')).toMatchObject({ prompt: 'second draft', turns: [{ prompt: 'About two' }] });
    expect(stored('doc-1')).toMatchObject({ prompt: 'first draft', turns: [{ prompt: 'About one' }] });
  });

  it('refuses a personal model whose connection is gone and reloads the list', async () => {
    localStorage.setItem('tavrin.preferences.ai-conversation.v1.doc-1', JSON.stringify({ prompt: 'Ask', model: '["openai","gpt-5.2","removed"]', turns: [] }));
    const state = await mount();
    const loads = ai.loads;
    await act(async () => void state().run());
    expect(state().notice).toBe(i18n.t('byok.unavailable'));
    expect(state().model).toBe('["openai","gpt-5.2","removed"]');
    await vi.waitFor(() => expect(ai.loads).toBe(loads + 1));
    expect(ai.requests).toEqual([]);
  });

  it('sends earlier answers without their document and puts a failed prompt back', async () => {
    const state = await mount();
    ai.complete = async (options) => options.onDelta('First answer');
    await act(async () => state().setPrompt('One'));
    await act(async () => state().run());
    ai.complete = async () => {
      throw new Error('offline');
    };
    await act(async () => state().setPrompt('Two'));
    await act(async () => state().run());
    expect(ai.requests[1].history).toEqual([{ role: 'user', content: 'One' }, { role: 'assistant', content: 'First answer' }]);
    expect(state().turns.map((turn) => turn.status)).toEqual(['complete', 'error']);
    expect(state().prompt).toBe('Two');
    expect(state().notice).toBe(i18n.t('reading.error'));
  });
});
