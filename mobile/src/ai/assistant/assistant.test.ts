import { describe, expect, it } from 'vitest';
import type { AIModelEntry } from '../server/serverAI';
import { assistantHistory } from './assistantHistory';
import { type AssistantTurn, conversationKey, createAssistantConversations } from './assistantConversation';
import { aiModelKey, findAIModel, isPersonalAISelection, resolveAIModel, settledAIModelKey } from './modelKeys';
import { normalizeAIResult } from './normalizeAIResult';

const snapshot = { revision: 1, activeBlockId: null, blockText: '', selection: { blockId: null, start: 0, end: 0 } };
const turn = (id: number, status: AssistantTurn['status'], output = `answer ${id}`): AssistantTurn => ({ id, prompt: `prompt ${id}`, output, snapshot, status });

const server: AIModelEntry = { provider: 'openai', id: 'gpt-4o-mini', displayName: 'GPT-4o mini', usageMultiplier: 1 };
const other: AIModelEntry = { provider: 'anthropic', id: 'claude-haiku-5-5', displayName: 'Claude', usageMultiplier: 2 };
const personal: AIModelEntry = { provider: 'openai', id: 'gpt-5.2', displayName: 'GPT-5.2', usageMultiplier: 0, connectionId: 'c1', connectionLabel: 'Mine' };
const list = [server, other, personal];

describe('normalizeAIResult', () => {
  it.each([
    ['one fenced markdown block around a heading', '```markdown\n# Title\n```', '# Title'],
    ['tag in any case, spaces after it', '```MD  \nText\n```', 'Text'],
    ['a fence in the middle of other text is kept', 'Before\n```\ncode\n```\nAfter', 'Before\n```\ncode\n```\nAfter'],
    ['two fenced blocks are kept', '```\na\n```\n\n```\nb\n```', '```\na\n```\n\n```\nb\n```'],
    ['another language tag is kept', '```js\nx()\n```', '```js\nx()\n```'],
    ['trailing spaces and runs of line breaks', 'Line  \n\n\n\n\nNext', 'Line\n\n\nNext'],
    ['carriage returns become line breaks', 'a\r\nb\rc', 'a\nb\nc'],
  ])('%s', (_name, text, expected) => {
    expect(normalizeAIResult(text)).toBe(expected);
  });
});

describe('model keys', () => {
  it('keys server and personal models and tells them apart', () => {
    expect(aiModelKey(server)).toBe('["openai","gpt-4o-mini"]');
    expect(aiModelKey(personal)).toBe('["openai","gpt-5.2","c1"]');
    expect([aiModelKey(server), aiModelKey(personal), 'gpt-4o-mini', '[1,2,3]'].map(isPersonalAISelection)).toEqual([false, true, false, false]);
  });

  it('finds a bare stored id as the OpenAI server model and rewrites it to the full key', () => {
    expect(findAIModel(list, 'gpt-4o-mini')).toBe(server);
    expect(settledAIModelKey(list, 'gpt-4o-mini')).toBe(aiModelKey(server));
  });

  it('falls back to the first server model for unknown server keys but keeps a removed personal key', () => {
    const gone = '["openai","gpt-5.2","removed"]';
    expect(settledAIModelKey(list, '["x","y"]')).toBe(aiModelKey(server));
    expect(settledAIModelKey([personal], '["x","y"]')).toBe('');
    expect(settledAIModelKey(list, gone)).toBe(gone);
    expect(resolveAIModel(list, gone)).toBeUndefined();
    expect(resolveAIModel([personal, other], '')).toBe(other);
  });
});

describe('assistantHistory', () => {
  it('carries the last 49 complete answered turns as 98 messages without the document', () => {
    const turns = Array.from({ length: 60 }, (_, index) => turn(index + 1, 'complete'));
    turns.splice(30, 0, turn(100, 'error'), turn(101, 'stopped'), turn(102, 'complete', '  \n'));
    const history = assistantHistory(turns);
    expect(history).toHaveLength(98);
    expect(history[0]).toEqual({ role: 'user', content: 'prompt 12' });
    expect(history.at(-1)).toEqual({ role: 'assistant', content: 'answer 60' });
    expect(history.some((message) => message.content.includes('Context:'))).toBe(false);
  });
});

function memoryStore(delay: () => Promise<void> = async () => undefined) {
  const values = new Map<string, string>();
  const writes: string[] = [];
  return {
    values, writes,
    get: async (key: string) => values.get(key) ?? null,
    set: async (key: string, value: string) => {
      await delay();
      writes.push(value);
      values.set(key, value);
    },
    remove: async (key: string) => void values.delete(key),
  };
}

describe('assistant conversations', () => {
  it('loads a streaming turn as stopped, refuses invalid records, and never stores the document', async () => {
    const store = memoryStore();
    const { loadAssistantConversation, saveAssistantConversation } = createAssistantConversations(store);
    store.values.set(conversationKey('d1'), JSON.stringify({ prompt: 'p', model: 'm', turns: [{ ...turn(1, 'streaming'), context: 'whole document' }] }));
    expect(await loadAssistantConversation('d1')).toEqual({ prompt: 'p', model: 'm', turns: [turn(1, 'stopped')] });
    await saveAssistantConversation('d1', { prompt: '', model: 'm', turns: [{ ...turn(2, 'complete'), context: 'whole document' } as AssistantTurn] });
    expect(store.values.get(conversationKey('d1'))).not.toContain('whole document');
    for (const text of ['{"prompt":"p","model":"m","turns":{}}', 'not json', '{"prompt":1,"model":"m","turns":[]}']) {
      store.values.set(conversationKey('d2'), text);
      expect(await loadAssistantConversation('d2')).toBeUndefined();
    }
  });

  it('coalesces saves that wait behind a running one into one write of the newest record, and loads after them', async () => {
    let release: () => void = () => undefined;
    let blocked = true;
    const store = memoryStore(() => (blocked ? new Promise<void>((resolve) => { release = resolve; }) : Promise.resolve()));
    const { loadAssistantConversation, saveAssistantConversation } = createAssistantConversations(store);
    const first = saveAssistantConversation('d', { prompt: 'a', model: '', turns: [] });
    // The first write has begun and is held.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const waiting = ['ab', 'abc', 'abcd'].map((prompt) => saveAssistantConversation('d', { prompt, model: '', turns: [] }));
    const loaded = loadAssistantConversation('d');
    blocked = false;
    release();
    await Promise.all([first, ...waiting]);
    expect(store.writes.map((text) => (JSON.parse(text) as { prompt: string }).prompt)).toEqual(['a', 'abcd']);
    expect((await loaded)?.prompt).toBe('abcd');
  });
});
