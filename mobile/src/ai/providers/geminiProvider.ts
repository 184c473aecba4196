import { PERSONAL_AI_HOSTS } from '../personalDestination';
import { parseSse } from '../parseSse';
import type { AIChunk, AICompletionRequest, AIUsage } from './aiProvider';
import {
  conversationMessages, countOf, couldNotComplete, endedBeforeCompletion, objectOf, postCompletion, systemText,
} from './providerRequest';
import { ProviderAdapter } from './providerAdapter';

/** The streaming address of a Gemini model; a leading "models/" of the id is dropped. */
export function geminiStreamUrl(model: string): string {
  const id = model.startsWith('models/') ? model.slice('models/'.length) : model;
  return `https://${PERSONAL_AI_HOSTS.gemini}/v1beta/models/${encodeURIComponent(id)}:streamGenerateContent?alt=sse`;
}

const FINISH_REASONS = new Map<unknown, 'stop' | 'length'>([['STOP', 'stop'], ['MAX_TOKENS', 'length']]);

// The joined text of a candidate's parts, leaving out the model's thoughts.
function candidateText(candidate: Record<string, unknown> | undefined): string {
  const parts = objectOf(candidate?.content)?.parts;
  if (!Array.isArray(parts)) return '';
  return parts
    .map((part) => objectOf(part))
    .filter((part) => part !== undefined && part.thought !== true)
    .map((part) => (typeof part?.text === 'string' ? part.text : ''))
    .join('');
}

/** The adapter of the Google Generative Language interface; system messages become one instruction. */
export class GeminiProvider extends ProviderAdapter {
  readonly name = 'gemini';

  override async *stream(request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined> {
    const system = systemText(request.messages);
    const body = {
      contents: conversationMessages(request.messages).map((message) => ({
        role: message.role === 'assistant' ? 'model' : 'user',
        parts: [{ text: message.content }],
      })),
      generationConfig: {
        maxOutputTokens: request.maxOutputTokens,
        ...(request.temperature === undefined ? {} : { temperature: request.temperature }),
      },
      ...(system === '' ? {} : { systemInstruction: { parts: [{ text: system }] } }),
    };
    const response = await postCompletion(this.fetch, geminiStreamUrl(request.model), { 'x-goog-api-key': this.apiKey }, body, signal);
    let finishReason: AIChunk['finishReason'];
    let usage: AIUsage | undefined;
    for await (const value of parseSse(response)) {
      const event = objectOf(value);
      const blocked = objectOf(event?.promptFeedback)?.blockReason;
      if ((event?.error !== undefined && event.error !== null) || (blocked !== undefined && blocked !== null)) throw couldNotComplete();
      const candidates = event?.candidates;
      const candidate = Array.isArray(candidates) ? objectOf(candidates[0]) : undefined;
      const text = candidateText(candidate);
      if (text !== '') yield { text };
      const reason = candidate?.finishReason;
      if (reason !== undefined && reason !== null) {
        const mapped = FINISH_REASONS.get(reason);
        if (!mapped) throw couldNotComplete();
        finishReason = mapped;
      }
      const metadata = objectOf(event?.usageMetadata);
      if (metadata) {
        usage = {
          inputTokens: countOf(metadata.promptTokenCount),
          outputTokens: countOf(metadata.candidatesTokenCount) + countOf(metadata.thoughtsTokenCount),
        };
      }
    }
    if (!finishReason) throw endedBeforeCompletion();
    yield usage ? { text: '', finishReason, usage } : { text: '', finishReason };
  }
}
