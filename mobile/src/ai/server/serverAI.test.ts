import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api/ApiError';
import { cutAt, streamedResponse, utf8 } from '../testing/streamedResponse';
import { INCOMPLETE_STREAM, readCompletionStream } from './completionStream';
import { createServerAI, type ServerAIOptions } from './serverAI';

const INTERRUPTED = 'AI response stream interrupted.';

async function read(text: string, offsets: number[] = []) {
  const deltas: string[] = [];
  try {
    await readCompletionStream(streamedResponse(cutAt(utf8(text), offsets)), undefined, (piece) => deltas.push(piece), INTERRUPTED);
    return { deltas, error: undefined as unknown };
  } catch (error) {
    return { deltas, error: error as unknown };
  }
}

const apiError = (status: number) => new ApiError({ status, message: `status ${status}`, diagnostic: { method: 'GET', path: '/' } });

describe('readCompletionStream', () => {
  it.each([
    ['deltas then done', 'event: delta\ndata: {"text":"A"}\n\nevent: delta\ndata: {"text":"B"}\n\nevent: done\ndata: {}\n\n', ['A', 'B'], null],
    ['a last done without a blank line still completes', 'event: delta\ndata: {"text":"A"}\n\nevent: done\ndata: {}', ['A'], null],
    ['events without data and unknown events are skipped', 'event: ping\n\nevent: other\ndata: 1\n\nevent: done\ndata: {}\n\n', [], null],
    ['empty delta text is not delivered', 'event: delta\ndata: {"text":""}\n\nevent: done\ndata: {}\n\n', [], null],
    ['no done fails as incomplete after delivering the text', 'event: delta\ndata: {"text":"A"}\n\n', ['A'], [502, INTERRUPTED, INCOMPLETE_STREAM]],
    ['an error event gives its message and code', 'event: delta\ndata: {"text":"A"}\n\nevent: error\ndata: {"error":{"message":"Quota","code":"AI_LIMIT"}}\n\n', ['A'], [502, 'Quota', 'AI_LIMIT']],
    ['an error event without a message gives the interrupted text', 'event: error\ndata: {}\n\n', [], [502, INTERRUPTED, undefined]],
  ] as const)('%s', async (_name, text, deltas, failure) => {
    const result = await read(text);
    expect(result.deltas).toEqual(deltas);
    if (failure === null) expect(result.error).toBeUndefined();
    else {
      expect(result.error).toBeInstanceOf(ApiError);
      const error = result.error as ApiError;
      expect([error.status, error.message, error.code]).toEqual(failure);
    }
  });

  it('yields the same deltas and outcome for any split of the byte stream', async () => {
    const piece = fc.string({ unit: fc.constantFrom('a', 'é', '항', '🌊', ' ', '\n', ':', '"') });
    await fc.assert(fc.asyncProperty(
      fc.array(piece, { maxLength: 6 }), fc.boolean(), fc.array(fc.nat(), { maxLength: 8 }),
      async (texts, finished, cuts) => {
        const body = texts.map((text) => `event: delta\ndata: ${JSON.stringify({ text })}\n\n`).join('')
          + (finished ? 'event: done\ndata: {}\n\n' : '');
        const whole = await read(body);
        const bytes = utf8(body);
        const split = await read(body, cuts.map((cut) => cut % (bytes.length + 1)));
        expect(split.deltas).toEqual(whole.deltas);
        expect(split.deltas).toEqual(texts.filter((text) => text !== ''));
        expect((split.error as ApiError | undefined)?.code).toBe(finished ? undefined : INCOMPLETE_STREAM);
      },
    ), { numRuns: 200 });
  });

  it('cancels the body when the signal is cancelled while reading', async () => {
    const controller = new AbortController();
    const response = streamedResponse([utf8('event: delta\ndata: {"text":"A"}\n\n'), utf8('event: delta\ndata: {"text":"B"}\n\n')]);
    const error = await readCompletionStream(response, controller.signal, () => controller.abort(), INTERRUPTED).catch((e: unknown) => e);
    expect((error as Error).name).toBe('AbortError');
    expect(response.cancelled()).toBe(true);
  });
});

function setup(overrides: Partial<ServerAIOptions> = {}) {
  const requests: { path: string; body?: unknown }[] = [];
  const connections = [
    { id: 'c1', provider: 'openai' as const, label: 'Mine', updatedAt: '', models: [{ id: 'gpt-4o-mini', displayName: 'GPT-4o mini' }, { id: 'gpt-5.2', displayName: 'GPT-5.2' }] },
    { id: 'c2', provider: 'gemini' as const, label: 'G', updatedAt: '', models: [{ id: 'gemini-3.8-flash', displayName: 'Gemini 3.8 Flash' }, { id: 'gemini-3.5-flash-lite', displayName: 'Gemini 3.5 Flash-Lite' }] },
  ];
  const personal = { list: vi.fn(async () => connections), save: vi.fn(async () => undefined), remove: vi.fn(async () => undefined), complete: vi.fn(async () => undefined) };
  const options: ServerAIOptions = {
    ensureSession: async () => 'token',
    apiFetch: async (path, init) => {
      requests.push({ path, body: init?.body ? JSON.parse(String(init.body)) : undefined });
      return streamedResponse([utf8('event: delta\ndata: {"text":"Hi"}\n\nevent: done\ndata: {}\n\n')]);
    },
    apiRequest: async <T>(path: string, init?: RequestInit) => {
      requests.push({ path, body: init?.body ? JSON.parse(String(init.body)) : undefined });
      return { data: [{ provider: 'openai', id: 'gpt-4o-mini', displayName: 'GPT-4o mini', usageMultiplier: 1 }, { provider: 'x', id: 'y', displayName: 'Y', usageMultiplier: 1, connectionId: 'stray' }] } as T;
    },
    isApiError400: (error) => error instanceof ApiError && error.status === 400,
    personal,
    personalEnabled: () => true,
    createId: () => 'request-1',
    interruptedMessage: () => INTERRUPTED,
    ...overrides,
  };
  return { ai: createServerAI(options), requests, personal };
}

describe('server AI client', () => {
  it('asks for catalogue version 2 only after a 400, and lets a 500 through', async () => {
    for (const [status, paths, failed] of [[400, ['/api/v1/ai/models?catalogVersion=3', '/api/v1/ai/models?catalogVersion=2'], false], [500, ['/api/v1/ai/models?catalogVersion=3'], true]] as const) {
      const asked: string[] = [];
      const { ai } = setup({
        apiRequest: async <T>(path: string) => {
          asked.push(path);
          if (path.endsWith('=3')) throw apiError(status);
          return { data: [] } as T;
        },
      });
      const outcome = await ai.getAIModels().then(() => false, () => true);
      expect(asked).toEqual(paths);
      expect(outcome).toBe(failed);
    }
  });

  it('lists server models without stray connection entries, then every personal model in vault order', async () => {
    const { ai } = setup();
    const list = await ai.getAIModels();
    expect(list.data.map((entry) => [entry.provider, entry.id, entry.connectionId, entry.usageMultiplier])).toEqual([
      ['openai', 'gpt-4o-mini', undefined, 1],
      ['openai', 'gpt-4o-mini', 'c1', 0], ['openai', 'gpt-5.2', 'c1', 0],
      ['gemini', 'gemini-3.8-flash', 'c2', 0], ['gemini', 'gemini-3.5-flash-lite', 'c2', 0],
    ]);
    expect(list.data[1]).toMatchObject({ connectionLabel: 'Mine', dailyRequestLimit: 0, displayName: 'GPT-4o mini' });
  });

  it('wraps only the newest prompt in the context, and sends no system message without one', async () => {
    const { ai, requests } = setup();
    const history = [{ role: 'user' as const, content: 'Earlier' }, { role: 'assistant' as const, content: 'Answer' }];
    const deltas: string[] = [];
    await ai.streamAICompletion({ provider: 'openai', model: 'gpt-4o-mini', prompt: 'Now', history, context: 'The document', onDelta: (text) => deltas.push(text) });
    await ai.streamAICompletion({ provider: 'openai', model: 'gpt-4o-mini', prompt: 'Bare', context: '', onDelta: () => undefined });
    expect(deltas).toEqual(['Hi']);
    expect(requests[0]).toEqual({ path: '/api/v1/ai/completions', body: {
      requestId: 'request-1', provider: 'openai', model: 'gpt-4o-mini', maxOutputTokens: 2048,
      messages: [{ role: 'system', content: 'Use only the context explicitly supplied by the user.' }, ...history, { role: 'user', content: 'Context:\nThe document\n\nRequest:\nNow' }],
    } });
    expect(Object.keys(requests[0].body as object)).toEqual(['requestId', 'provider', 'model', 'messages', 'maxOutputTokens']);
    expect((requests[1].body as { messages: unknown }).messages).toEqual([{ role: 'user', content: 'Bare' }]);
  });

  it('sends one cancel request however often the signal fires, and reports an unconfirmed cancel before settling', async () => {
    const controller = new AbortController();
    const cancels: unknown[] = [];
    const unconfirmed = vi.fn();
    let release: () => void = () => undefined;
    const { ai } = setup({
      apiFetch: async (_path, init) => new Promise<Response>((_resolve, reject) => {
        init?.signal?.addEventListener('abort', () => reject(new TypeError('network')));
        release = () => undefined;
      }),
      apiRequest: async <T>(path: string, init?: RequestInit) => {
        cancels.push([path, JSON.parse(String(init?.body))]);
        await Promise.resolve();
        return { data: { cancelled: false } } as T;
      },
    });
    const running = ai.streamAICompletion({ provider: 'openai', model: 'm', prompt: 'p', signal: controller.signal, onDelta: () => undefined, onCancellationUnconfirmed: unconfirmed });
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort();
    controller.signal.dispatchEvent(new Event('abort'));
    const error = await running.catch((e: unknown) => e);
    release();
    expect((error as Error).name).toBe('AbortError');
    expect(cancels).toEqual([['/api/v1/ai/completions/cancel', { requestId: 'request-1' }]]);
    expect(unconfirmed).toHaveBeenCalledTimes(1);
  });

  it('refuses a personal model while personal AI is off and a cancelled signal before anything is sent', async () => {
    const { ai, requests, personal } = setup({ personalEnabled: () => false });
    await expect(ai.streamAICompletion({ provider: 'openai', model: 'm', prompt: 'p', connectionId: 'c1', onDelta: () => undefined })).rejects.toThrow('Personal AI unavailable');
    const controller = new AbortController();
    controller.abort();
    await expect(ai.streamAICompletion({ provider: 'openai', model: 'm', prompt: 'p', signal: controller.signal, onDelta: () => undefined })).rejects.toMatchObject({ name: 'AbortError' });
    expect(requests).toEqual([]);
    expect(personal.complete).not.toHaveBeenCalled();
    expect(await ai.getPersonalAIConnections()).toEqual({ enabled: false, data: [] });
  });
});
