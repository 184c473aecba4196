import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { env } from '@/api/env';
import { uninstallFakeShell } from '@/shell/fakeShell';
import { deviceAIVault } from '@/storage/deviceAIVault';
import { deviceAIEnabled } from './deviceAI';
import { DeviceAIConnections } from './deviceAIConnections';
import { createDeviceAIProviders, type DeviceAIProviders } from './deviceAIProviders';
import type { AICompletionRequest, AIProviderName } from './providers/aiProvider';
import { installFakeRelay, type FakeRelay, type RelayAnswer, type RelayRequest } from './testing/fakeRelay';

const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const NOW = '2026-03-01T10:00:00.000Z';
const recorded = readFileSync(new URL('./providers/fixtures/openai.sse', import.meta.url));
const recordedText = ['The harbour', ' lay still', ' — 항구는 고요했다 🌊', '.'];

const MODEL_LISTS: Record<AIProviderName, string> = {
  openai: JSON.stringify({ object: 'list', data: [{ id: 'gpt-5.2' }, { id: 'whisper-1' }, { id: 'GPT-4O-MINI' }, { id: 'gpt-4o-mini' }] }),
  anthropic: JSON.stringify({ data: [{ id: 'claude-opus-5' }, { id: 'claude-haiku-5-5' }], has_more: false }),
  gemini: JSON.stringify({ models: [{ name: 'models/gemini-3.8-flash' }, { name: 'models/gemini-1.0-pro' }] }),
};

// What the fake providers answer; tests replace entries.
let answers: { models: (request: RelayRequest) => RelayAnswer; completion: (request: RelayRequest) => RelayAnswer };
let relay: FakeRelay;
let ids = 0;

const providerOf = (url: string): AIProviderName =>
  url.includes('openai') ? 'openai' : url.includes('anthropic') ? 'anthropic' : 'gemini';

function manager(providers: DeviceAIProviders = createDeviceAIProviders()) {
  return new DeviceAIConnections({ vault: deviceAIVault, providers, createId: () => `id-${++ids}`, now: () => NOW });
}

const openaiRequest = (extra: Partial<AICompletionRequest> = {}): AICompletionRequest => ({
  provider: 'openai', model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'Describe the harbour.' }], maxOutputTokens: 2048, ...extra,
});

const key = (n: number) => `sk-${String(n).repeat(12)}`;
const vaultEntries = () => JSON.parse(relay.shell.vault ?? '[]') as Record<string, unknown>[];

beforeEach(() => {
  ids = 0;
  vi.stubGlobal('navigator', { userAgent: MAC });
  answers = {
    models: (request) => ({ pieces: [MODEL_LISTS[providerOf(request.url)]] }),
    completion: () => ({ pieces: [recorded.subarray(0, 700), recorded.subarray(700)] }),
  };
  relay = installFakeRelay((request) => (request.method === 'GET' ? answers.models(request) : answers.completion(request)));
});

afterEach(async () => {
  await relay.settled();
  uninstallFakeShell();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('saving a connection', () => {
  it.each([
    ['9 characters once the spaces around it are gone', '  123456789  '],
    ['4097 characters', 'k'.repeat(4097)],
    ['a line feed', 'sk-1234567\n89'],
    ['a carriage return', 'sk-1234567\r89'],
  ])('refuses a key of %s with "Invalid credential" without any command', async (_name, apiKey) => {
    await expect(manager().save({ provider: 'openai', apiKey, label: 'Mine' })).rejects.toThrow('Invalid credential');
    expect(relay.shell.calls).toEqual([]);
  });

  it('stores a 10-character key with the catalogue models it reaches, in catalogue order', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: '  0123456789  ', label: ` ${'L'.repeat(70)} ` });
    expect(relay.requests).toEqual([{
      id: expect.any(String), url: 'https://api.openai.com/v1/models', method: 'GET',
      headers: { authorization: 'Bearer 0123456789' }, body: null,
    }]);
    expect(relay.shell.vault).toBe(JSON.stringify([{
      id: 'id-1', provider: 'openai', label: 'L'.repeat(60),
      models: [{ id: 'gpt-4o-mini', displayName: 'GPT-4o mini' }, { id: 'gpt-5.2', displayName: 'GPT-5.2' }],
      updatedAt: NOW, secret: '0123456789',
    }]));
    expect(await connections.list()).toEqual([{
      id: 'id-1', provider: 'openai', label: 'L'.repeat(60),
      models: [{ id: 'gpt-4o-mini', displayName: 'GPT-4o mini' }, { id: 'gpt-5.2', displayName: 'GPT-5.2' }], updatedAt: NOW,
    }]);
  });

  it.each([
    ['anthropic', 'https://api.anthropic.com/v1/models?limit=1000', { 'x-api-key': key(1), 'anthropic-version': '2023-06-01' },
      [{ id: 'claude-haiku-5-5', displayName: 'Claude Haiku 5.5' }, { id: 'claude-opus-5', displayName: 'Claude Opus 5' }]],
    ['gemini', 'https://generativelanguage.googleapis.com/v1beta/models?pageSize=1000', { 'x-goog-api-key': key(1) },
      [{ id: 'gemini-3.8-flash', displayName: 'Gemini 3.8 Flash' }]],
  ] as const)('validates a %s key against its own model list', async (provider, url, headers, models) => {
    await manager().save({ provider, apiKey: key(1), label: 'Work' });
    expect(relay.requests.map((r) => ({ url: r.url, headers: r.headers }))).toEqual([{ url, headers }]);
    expect(vaultEntries()).toEqual([{ id: 'id-1', provider, label: 'Work', models, updatedAt: NOW, secret: key(1) }]);
  });

  it.each([
    ['a key that reaches no catalogue model', { pieces: ['{"data":[{"id":"gpt-4o-mini-2024"},{"id":"GPT-5.2"}]}'] }, 'No supported models'],
    ['a refused key', { status: 401, pieces: ['{"error":{"message":"Incorrect API key"}}'] }, 'Personal credential validation failed'],
    ['a reply without a model list', { pieces: ['{}'] }, 'No supported models'],
  ])('leaves the vault as it was for %s', async (_name, answer, error) => {
    const connections = manager();
    await connections.save({ provider: 'gemini', apiKey: key(1), label: 'G' });
    const before = relay.shell.vault;
    answers.models = () => answer;
    await expect(connections.save({ provider: 'openai', apiKey: key(2), label: 'O' })).rejects.toThrow(error);
    expect(relay.shell.vault).toBe(before);
  });

  it('refuses a provider it has no adapter for', async () => {
    await expect(manager().save({ provider: 'mistral', apiKey: key(1), label: 'M' })).rejects.toThrow('Unsupported personal provider');
    expect(relay.requests).toEqual([]);
  });

  it('keeps the id of the provider\'s connection, moves it last and stops its running completion', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'First' });
    await connections.save({ provider: 'gemini', apiKey: key(2), label: 'Gemini' });
    answers.completion = () => ({ pieces: [recorded.subarray(0, 700)], hold: true });
    const texts: string[] = [];
    const completion = connections.complete('id-1', openaiRequest(), undefined, (text) => texts.push(text));
    const streaming = await relay.streaming('/v1/chat/completions');
    expect(streaming.headers.authorization).toBe(`Bearer ${key(1)}`);
    await expect.poll(() => texts).toEqual(['The harbour']);

    await connections.save({ provider: 'openai', apiKey: key(3), label: 'Second' });
    const failure = await completion.catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: 'AbortError', message: 'Personal request cancelled' });
    expect(relay.cancels).toContain(streaming.id);
    expect(texts).toEqual(['The harbour']);
    expect(vaultEntries().map(({ id, label, secret }) => ({ id, label, secret }))).toEqual([
      { id: 'id-2', label: 'Gemini', secret: key(2) },
      { id: 'id-1', label: 'Second', secret: key(3) },
    ]);
  });

  it('is cancelled while it validates: the vault stays as it was, the list request stops', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'Kept' });
    const before = relay.shell.vault;
    answers.models = () => ({ pieces: ['{"data":'], hold: true });
    const controller = new AbortController();
    const saving = connections.save({ provider: 'openai', apiKey: key(2), label: 'New' }, controller.signal);
    const validating = await relay.streaming('/v1/models');
    controller.abort();
    await expect(saving).rejects.toMatchObject({ name: 'AbortError', message: 'Personal request cancelled' });
    expect(relay.cancels).toEqual([validating.id]);
    expect(relay.shell.vault).toBe(before);
  });

  it('refuses a signal cancelled beforehand without any command', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(manager().save({ provider: 'openai', apiKey: key(1), label: 'x' }, controller.signal))
      .rejects.toMatchObject({ name: 'AbortError', message: 'Personal request cancelled' });
    expect(relay.shell.calls).toEqual([]);
  });

  it('gives up a validation after 15 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    answers.models = () => ({ pieces: ['{"data":'], hold: true });
    const saving = manager().save({ provider: 'openai', apiKey: key(1), label: 'x' });
    const outcome = saving.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(14_900);
    expect(relay.cancels).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(await outcome).toEqual(new Error('Personal AI request failed'));
    expect(relay.cancels).toHaveLength(1);
    expect(relay.shell.vault).toBeNull();
    vi.useRealTimers();
  });

  it('makes a later list wait for a save that is validating', async () => {
    const connections = manager();
    answers.models = () => ({ pieces: [MODEL_LISTS.openai], hold: true });
    const order: string[] = [];
    const saving = connections.save({ provider: 'openai', apiKey: key(1), label: 'x' }).then(() => order.push('saved'));
    const listing = connections.list().then((list) => order.push(`listed ${list.length}`));
    await relay.streaming('/v1/models');
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(order).toEqual([]);
    relay.release();
    await Promise.all([saving, listing]);
    expect(order).toEqual(['saved', 'listed 1']);
  });
});

describe('removing a connection', () => {
  it('stops its completion, keeps the others and removes the vault item with the last one', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    await connections.save({ provider: 'anthropic', apiKey: key(2), label: 'A' });
    answers.completion = () => ({ pieces: [recorded.subarray(0, 700)], hold: true });
    const completion = connections.complete('id-1', openaiRequest(), undefined, () => {});
    const streaming = await relay.streaming('/v1/chat/completions');
    await connections.remove('id-1');
    await expect(completion).rejects.toMatchObject({ name: 'AbortError', message: 'Personal request cancelled' });
    expect(relay.cancels).toEqual([streaming.id]);
    expect(vaultEntries().map((entry) => entry.id)).toEqual(['id-2']);
    await connections.remove('id-2');
    expect(relay.shell.vault).toBeNull();
    expect(relay.shell.calls.at(-1)).toEqual({ name: 'personal_ai_vault', args: { operation: 'remove', value: null } });
    expect(await connections.list()).toEqual([]);
  });
});

describe('a completion over a connection', () => {
  it('hands every text piece to onText and resolves when the provider finished', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    const texts: string[] = [];
    await connections.complete('id-1', openaiRequest(), new AbortController().signal, (text) => texts.push(text));
    expect(texts).toEqual(recordedText);
    const sent = relay.requests.at(-1)!;
    expect([sent.url, sent.method, sent.headers]).toEqual([
      'https://api.openai.com/v1/chat/completions', 'POST', { 'content-type': 'application/json', authorization: `Bearer ${key(1)}` },
    ]);
    expect(JSON.parse(sent.body!)).toMatchObject({ model: 'gpt-4o-mini', max_completion_tokens: 2048 });
  });

  it.each([
    ['an unknown connection', 'id-9', openaiRequest()],
    ['another provider than the connection\'s', 'id-1', openaiRequest({ provider: 'anthropic', model: 'claude-opus-5' })],
    ['a model the connection does not offer', 'id-1', openaiRequest({ model: 'gpt-6-sol' })],
  ])('refuses %s', async (_name, id, request) => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    const before = relay.requests.length;
    await expect(connections.complete(id, request, undefined, () => {})).rejects.toThrow('Personal connection unavailable');
    expect(relay.requests.length).toBe(before);
  });

  it('fails a stream that ends without a finish reason after passing on all its text', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    const text = recorded.toString('utf8').split('\n\n').filter((event) => !event.includes('"finish_reason":"stop"')).join('\n\n');
    answers.completion = () => ({ pieces: [text] });
    const texts: string[] = [];
    await expect(connections.complete('id-1', openaiRequest(), undefined, (piece) => texts.push(piece)))
      .rejects.toMatchObject({ name: 'AICompletionError', code: 'UPSTREAM_ERROR', message: 'AI provider stream ended before completion' });
    expect(texts).toEqual(recordedText);
  });

  it('fails with "Incomplete personal response" when the chunks end without a finish', async () => {
    const providers: DeviceAIProviders = {
      validate: async () => [{ id: 'gpt-4o-mini', displayName: 'GPT-4o mini' }],
      async *stream() {
        yield { text: 'Half an ' };
        yield { text: 'answer' };
      },
    };
    const connections = manager(providers);
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    const texts: string[] = [];
    await expect(connections.complete('id-1', openaiRequest(), undefined, (piece) => texts.push(piece)))
      .rejects.toThrow('Incomplete personal response');
    expect(texts).toEqual(['Half an ', 'answer']);
  });

  it('gives up a stream after 120 seconds with the text so far delivered', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    answers.completion = () => ({ pieces: [recorded.subarray(0, 700)], hold: true });
    const texts: string[] = [];
    const outcome = connections.complete('id-1', openaiRequest(), undefined, (text) => texts.push(text)).catch((error: unknown) => error);
    const started = relay.streaming('/v1/chat/completions');
    await vi.advanceTimersByTimeAsync(100); // the fake relay's own ticks
    const streaming = await started;
    await vi.advanceTimersByTimeAsync(119_800);
    expect(relay.cancels).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(await outcome).toEqual(new Error('Personal AI request failed'));
    expect(relay.cancels).toEqual([streaming.id]);
    expect(texts).toEqual(['The harbour']);
    vi.useRealTimers();
  });

  it('stops the relay and throws a cancellation when the caller cancels', async () => {
    const connections = manager();
    await connections.save({ provider: 'openai', apiKey: key(1), label: 'O' });
    answers.completion = () => ({ pieces: [recorded.subarray(0, 700)], hold: true });
    const controller = new AbortController();
    const completion = connections.complete('id-1', openaiRequest(), controller.signal, () => {});
    const streaming = await relay.streaming('/v1/chat/completions');
    controller.abort();
    await expect(completion).rejects.toMatchObject({ name: 'AbortError', message: 'Personal request cancelled' });
    expect(relay.cancels).toEqual([streaming.id]);
  });
});

describe('deviceAIEnabled', () => {
  it('needs the vault of the shell on a Mac and the build setting', () => {
    const setting = env.EXPO_PUBLIC_DEVICE_AI;
    try {
      env.EXPO_PUBLIC_DEVICE_AI = '1';
      expect(deviceAIEnabled()).toBe(true);
      env.EXPO_PUBLIC_DEVICE_AI = '0';
      expect(deviceAIEnabled()).toBe(false);
      env.EXPO_PUBLIC_DEVICE_AI = '1';
      vi.stubGlobal('navigator', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
      expect(deviceAIEnabled()).toBe(false);
    } finally {
      env.EXPO_PUBLIC_DEVICE_AI = setting;
    }
  });
});
