import { deviceAI, deviceAIEnabled } from '@/ai/deviceAI';
import { deviceAIFetch } from '@/ai/deviceAIFetch';
import type { AIChunk, AICompletionRequest } from '@/ai/providers/aiProvider';
import { createAIProviders } from '@/ai/providers/createAIProviders';
import { invoke } from '@/shell';
import { deviceAIVault } from '@/storage/deviceAIVault';

// Runs the web side of personal AI against the real shell: a connection saved through the vault
// after the relay validated its key with the loopback provider, a completion streamed into the
// page, and requests cancelled while the relay holds them. Reports everything to the test.

const COMPLETIONS = 'https://api.openai.com/v1/chat/completions';
const KEY = '  sk-shell-0123456789  ';

const request: AICompletionRequest = {
  provider: 'openai',
  model: 'gpt-4o-mini',
  messages: [
    { role: 'system', content: 'Be brief.' },
    { role: 'user', content: 'Describe the harbour.' },
  ],
  maxOutputTokens: 2048,
};

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A relay request the fake provider holds open after its first piece ("hold").
const held = (signal: AbortSignal) =>
  deviceAIFetch(COMPLETIONS, { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: 'hold', signal });

async function cancelWhileStreaming(): Promise<Record<string, unknown>> {
  const controller = new AbortController();
  const response = await held(controller.signal);
  const reader = response.body!.getReader();
  const first = new TextDecoder().decode((await reader.read()).value);
  controller.abort();
  const after = await reader.read().then(() => 'no error', message);
  return { status: response.status, first, after };
}

async function cancelBeforeReady(): Promise<string> {
  const controller = new AbortController();
  const pending = held(controller.signal);
  controller.abort(); // before the shell has even seen the request
  return pending.then(() => 'no error', message);
}

async function check(): Promise<Record<string, unknown>> {
  const results: Record<string, unknown> = { enabled: deviceAIEnabled() };
  await deviceAIVault.write([]);
  await deviceAI.save({ provider: 'openai', apiKey: KEY, label: 'Shell key' });
  const connections = await deviceAI.list();
  results.connections = connections;

  const answer = document.getElementById('answer')!;
  const texts: string[] = [];
  await deviceAI.complete(connections[0].id, request, new AbortController().signal, (text) => {
    texts.push(text);
    answer.textContent += text;
  });
  results.texts = texts;
  results.shown = answer.textContent;

  // The same stream once more, chunk by chunk as the adapter produces it.
  const [openai] = createAIProviders({ openai: { apiKey: KEY.trim(), models: [request.model] } }, deviceAIFetch);
  const chunks: AIChunk[] = [];
  for await (const chunk of openai.stream(request)) chunks.push(chunk);
  results.chunks = chunks;

  results.cancelledWhileStreaming = await cancelWhileStreaming();
  results.cancelledBeforeReady = await cancelBeforeReady();
  results.refused = await deviceAIFetch('https://api.openai.com/v1/files').then(() => 'no error', message);

  await deviceAI.remove(connections[0].id);
  results.afterRemove = await deviceAI.list();
  return results;
}

check().then(
  (results) => invoke('test_personal_ai_done', { results }),
  (failure: unknown) => invoke('test_personal_ai_done', { results: { error: message(failure) } }),
).finally(() => {
  document.getElementById('status')!.textContent = 'done';
});
