import { readFileSync } from 'node:fs';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { AICompletionError } from '../aiCompletionError';
import { cutAt, drain, streamedResponse, utf8 } from '../testing/streamedResponse';
import type { AIChunk, AICompletionRequest, AIFetch, AIFetchInit, AIProvider, AIProviderName } from './aiProvider';
import { createAIProviders } from './createAIProviders';

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url));
const recorded = (provider: AIProviderName) => new Uint8Array(fixture(`${provider}.sse`));
const expectedChunks = (provider: AIProviderName) => JSON.parse(fixture(`${provider}.chunks.json`).toString('utf8')) as AIChunk[];

const models: Record<AIProviderName, string> = { openai: 'gpt-4o-mini', anthropic: 'claude-sonnet-5', gemini: 'gemini-3.8-flash' };

const request = (provider: AIProviderName, extra: Partial<AICompletionRequest> = {}): AICompletionRequest => ({
  provider,
  model: models[provider],
  messages: [
    { role: 'system', content: 'Be brief.' },
    { role: 'user', content: 'Describe the harbour.' },
    { role: 'assistant', content: 'It is quiet.' },
    { role: 'system', content: 'Use British spelling.' },
    { role: 'user', content: 'More, please.' },
  ],
  maxOutputTokens: 2048,
  ...extra,
});

interface Sent {
  url: string;
  init: AIFetchInit;
}

// A fetch function that answers every request with `respond` and records what it was asked.
function fetchAnswering(respond: () => Response | Promise<Response>): { fetch: AIFetch; sent: Sent[] } {
  const sent: Sent[] = [];
  return {
    sent,
    fetch: async (url, init = {}) => {
      sent.push({ url, init });
      return respond();
    },
  };
}

function adapter(provider: AIProviderName, fetch: AIFetch): AIProvider {
  const [only] = createAIProviders({ [provider]: { apiKey: 'key-0123456789', models: [models[provider]] } }, fetch);
  return only;
}

const streamOf = (provider: AIProviderName, pieces: Uint8Array[], extra?: Partial<AICompletionRequest>) =>
  drain(adapter(provider, fetchAnswering(() => streamedResponse(pieces)).fetch).stream(request(provider, extra)));

const providers: AIProviderName[] = ['openai', 'anthropic', 'gemini'];

describe('recorded provider streams', () => {
  it.each(providers)('%s gives the same chunks however the body is split in two', async (provider) => {
    const bytes = recorded(provider);
    const expected = { values: expectedChunks(provider), error: undefined };
    expect(await streamOf(provider, [bytes])).toEqual(expected);
    for (let offset = 0; offset <= bytes.length; offset += 1) {
      const result = await streamOf(provider, cutAt(bytes, [offset]));
      if (JSON.stringify(result) !== JSON.stringify(expected)) expect({ offset, result }).toEqual({ offset, result: expected });
    }
  });

  it.each(providers)('%s gives the same chunks for any number of cuts', async (provider) => {
    const bytes = recorded(provider);
    await fc.assert(
      fc.asyncProperty(fc.array(fc.integer({ min: 0, max: bytes.length }), { maxLength: 40 }), async (cuts) => {
        expect(await streamOf(provider, cutAt(bytes, cuts))).toEqual({ values: expectedChunks(provider), error: undefined });
      }),
      { numRuns: 200 },
    );
  });

  // The events that say the answer is finished, per provider.
  const finishing: Record<AIProviderName, (event: string) => boolean> = {
    openai: (event) => /"finish_reason":"/.test(event),
    anthropic: (event) => event.includes('"stop_reason":"') || event.includes('message_stop'),
    gemini: (event) => event.includes('finishReason'),
  };

  it.each(providers)('%s without its finish is an incomplete answer after all its text', async (provider) => {
    const text = new TextDecoder().decode(recorded(provider));
    const separator = provider === 'gemini' ? '\r\n\r\n' : '\n\n';
    const events = text.split(separator).filter((event) => event !== '');
    // Gemini sends its last text in the finishing event: keep the text, drop the reason.
    const cut = events
      .map((event) => (provider === 'gemini' ? event.replace(/, "finishReason": "STOP"/, '') : event))
      .filter((event) => !finishing[provider](event))
      .map((event) => event + separator)
      .join('');
    const result = await streamOf(provider, [utf8(cut)]);
    expect(result.values).toEqual(expectedChunks(provider).filter((chunk) => chunk.text !== ''));
    expect(result.error).toBeInstanceOf(AICompletionError);
    expect(result.error).toMatchObject({ name: 'AICompletionError', code: 'UPSTREAM_ERROR', message: 'AI provider stream ended before completion' });
  });

  it('ends an empty OpenAI stream with "[DONE]" alone as incomplete too', async () => {
    const result = await streamOf('openai', [utf8('data: [DONE]\n\n')]);
    expect(result).toMatchObject({ values: [], error: { message: 'AI provider stream ended before completion' } });
  });
});

describe('provider requests', () => {
  const sentBy = async (provider: AIProviderName, extra?: Partial<AICompletionRequest>) => {
    const answer = fetchAnswering(() => streamedResponse([recorded(provider)]));
    const signal = new AbortController().signal;
    await drain(adapter(provider, answer.fetch).stream(request(provider, extra), signal));
    expect(answer.sent).toHaveLength(1);
    const [{ url, init }] = answer.sent;
    expect(init.signal).toBe(signal);
    return { url, method: init.method, headers: init.headers, body: init.body };
  };

  it('sends OpenAI every message, system ones included, in its key order', async () => {
    expect(await sentBy('openai')).toEqual({
      url: 'https://api.openai.com/v1/chat/completions',
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: 'Bearer key-0123456789' },
      body: '{"model":"gpt-4o-mini","messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"Describe the harbour."},'
        + '{"role":"assistant","content":"It is quiet."},{"role":"system","content":"Use British spelling."},{"role":"user","content":"More, please."}],'
        + '"max_completion_tokens":2048,"stream":true,"stream_options":{"include_usage":true}}',
    });
  });

  it('sends Anthropic the system messages as one text with a blank line between them', async () => {
    expect(await sentBy('anthropic')).toEqual({
      url: 'https://api.anthropic.com/v1/messages',
      method: 'POST',
      headers: { 'content-type': 'application/json', 'x-api-key': 'key-0123456789', 'anthropic-version': '2023-06-01' },
      body: '{"model":"claude-sonnet-5","messages":[{"role":"user","content":"Describe the harbour."},{"role":"assistant","content":"It is quiet."},'
        + '{"role":"user","content":"More, please."}],"max_tokens":2048,"stream":true,"system":"Be brief.\\n\\nUse British spelling."}',
    });
  });

  it('sends Gemini its contents, limit and system instruction, the model id without "models/"', async () => {
    expect(await sentBy('gemini', { model: 'models/gemini-3.8-flash' })).toEqual({
      url: 'https://generativelanguage.googleapis.com/v1beta/models/gemini-3.8-flash:streamGenerateContent?alt=sse',
      method: 'POST',
      headers: { 'content-type': 'application/json', 'x-goog-api-key': 'key-0123456789' },
      body: '{"contents":[{"role":"user","parts":[{"text":"Describe the harbour."}]},{"role":"model","parts":[{"text":"It is quiet."}]},'
        + '{"role":"user","parts":[{"text":"More, please."}]}],"generationConfig":{"maxOutputTokens":2048},'
        + '"systemInstruction":{"parts":[{"text":"Be brief.\\n\\nUse British spelling."}]}}',
    });
  });

  it('leaves the system parts out when there is no system text, and encodes the model id', async () => {
    const messages = [{ role: 'user' as const, content: 'Hi' }];
    const anthropic = await sentBy('anthropic', { messages });
    expect(JSON.parse(anthropic.body as string)).not.toHaveProperty('system');
    const gemini = await sentBy('gemini', { messages, model: 'gemini 3/x' });
    expect(JSON.parse(gemini.body as string)).not.toHaveProperty('systemInstruction');
    expect(gemini.url).toBe('https://generativelanguage.googleapis.com/v1beta/models/gemini%203%2Fx:streamGenerateContent?alt=sse');
  });
});

describe('provider failures and finish reasons', () => {
  const events = (provider: AIProviderName, ...lines: object[]) =>
    streamOf(provider, [utf8(lines.map((line) => `data: ${JSON.stringify(line)}\n\n`).join(''))]);
  const openaiFinish = (reason: string) => ({ choices: [{ delta: { content: 'a' }, finish_reason: reason }] });
  const anthropicEnd = (reason: string) => [
    { type: 'content_block_delta', delta: { text: 'a' } },
    { type: 'message_delta', delta: { stop_reason: reason } },
    { type: 'message_stop' },
  ];
  const geminiEnd = (reason: string) => ({ candidates: [{ content: { parts: [{ text: 'a' }] }, finishReason: reason }] });

  it.each([
    ['OpenAI "length"', 'openai', [openaiFinish('length')], 'length'],
    ['OpenAI "content_filter" counts as "stop"', 'openai', [openaiFinish('content_filter')], 'stop'],
    ['Anthropic "max_tokens"', 'anthropic', anthropicEnd('max_tokens'), 'length'],
    ['Anthropic "stop_sequence"', 'anthropic', anthropicEnd('stop_sequence'), 'stop'],
    ['Gemini "MAX_TOKENS"', 'gemini', [geminiEnd('MAX_TOKENS')], 'length'],
  ] as const)('%s', async (_name, provider, lines, reason) => {
    const result = await events(provider, ...lines);
    expect(result.error).toBeUndefined();
    expect(result.values[0]).toEqual({ text: 'a' });
    expect(result.values.at(-1)).toMatchObject({ text: '', finishReason: reason });
  });

  it('counts Gemini thoughts as output without producing them', async () => {
    const result = await events('gemini', {
      candidates: [{ content: { parts: [{ text: 'hmm', thought: true }, { text: 'Yes' }, {}] }, finishReason: 'STOP' }],
      usageMetadata: { promptTokenCount: 4, candidatesTokenCount: 1, thoughtsTokenCount: 6 },
    });
    expect(result).toEqual({ values: [{ text: 'Yes' }, { text: '', finishReason: 'stop', usage: { inputTokens: 4, outputTokens: 7 } }], error: undefined });
  });

  it.each([
    ['an Anthropic error event', 'anthropic', [{ type: 'content_block_delta', delta: { text: 'a' } }, { type: 'error', error: { type: 'overloaded_error' } }], 'AI provider stream failed', ['a']],
    ['an Anthropic refusal', 'anthropic', anthropicEnd('refusal'), 'AI provider could not complete the request', ['a']],
    ['an Anthropic stream cut before "message_stop"', 'anthropic', anthropicEnd('end_turn').slice(0, 2), 'AI provider stream ended before completion', ['a']],
    ['a Gemini safety stop', 'gemini', [geminiEnd('SAFETY')], 'AI provider could not complete the request', ['a']],
    ['a Gemini blocked prompt', 'gemini', [{ promptFeedback: { blockReason: 'OTHER' } }], 'AI provider could not complete the request', []],
    ['a Gemini error', 'gemini', [{ error: { code: 429, message: 'quota' } }], 'AI provider could not complete the request', []],
  ] as const)('%s fails after the text before it', async (_name, provider, lines, message, texts) => {
    const result = await events(provider, ...lines);
    expect(result.values.map((chunk) => chunk.text)).toEqual(texts);
    expect(result.error).toMatchObject({ name: 'AICompletionError', code: 'UPSTREAM_ERROR', message });
  });

  it.each([
    ['the platform abort error', new DOMException('aborted', 'AbortError'), 'UPSTREAM_TIMEOUT'],
    ['a relay failure', new Error('Personal AI request failed'), 'UPSTREAM_ERROR'],
    ['a cancellation before the request', Object.assign(new Error('Personal request cancelled'), { name: 'AbortError' }), 'UPSTREAM_ERROR'],
  ])('turns %s of the fetch into "AI provider request failed"', async (_name, failure, code) => {
    for (const provider of providers) {
      const result = await drain(adapter(provider, async () => { throw failure; }).stream(request(provider)));
      expect(result.error).toMatchObject({ name: 'AICompletionError', code, message: 'AI provider request failed' });
    }
  });

  it('refuses a status outside 200 to 299 and stops its body', async () => {
    for (const provider of providers) {
      const response = streamedResponse([utf8('{"error":"bad key"}')], 401);
      const result = await drain(adapter(provider, async () => response).stream(request(provider)));
      expect(result.error).toMatchObject({ code: 'UPSTREAM_ERROR', message: 'AI provider returned HTTP 401' });
      expect(response.cancelled()).toBe(true);
    }
  });

  it('passes errors while reading the body on unchanged', async () => {
    const failing = new Response(new ReadableStream({ pull: (controller) => controller.error(new Error('Personal AI request failed')) }));
    const result = await drain(adapter('openai', async () => failing).stream(request('openai')));
    expect(result.error).toEqual(new Error('Personal AI request failed'));
  });
});

describe('createAIProviders', () => {
  it('makes one adapter per provider with a key, in the fixed order', () => {
    const fetch: AIFetch = async () => new Response(null);
    const made = createAIProviders(
      { gemini: { apiKey: 'g', models: [] }, openai: { apiKey: '', models: [] }, anthropic: { apiKey: 'a', models: ['m'] } },
      fetch,
    );
    expect(made.map((provider) => provider.name)).toEqual(['anthropic', 'gemini']);
    expect(createAIProviders({}, fetch)).toEqual([]);
  });
});
