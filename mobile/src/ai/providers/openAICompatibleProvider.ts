import { PERSONAL_AI_HOSTS } from '../personalDestination';
import { parseSse } from '../parseSse';
import type { AIChunk, AICompletionRequest, AIUsage } from './aiProvider';
import { countOf, endedBeforeCompletion, objectOf, postCompletion } from './providerRequest';
import { ProviderAdapter } from './providerAdapter';

/** The chat-completions endpoint of the OpenAI interface. */
export const OPENAI_COMPLETIONS_URL = `https://${PERSONAL_AI_HOSTS.openai}/v1/chat/completions`;

/**
 * The adapter of the OpenAI chat-completions interface. A stream that ends without any
 * `finish_reason` is an incomplete answer and throws, as for the other providers.
 */
export class OpenAICompatibleProvider extends ProviderAdapter {
  readonly name = 'openai';

  override async *stream(request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined> {
    const body = {
      model: request.model,
      messages: request.messages.map(({ role, content }) => ({ role, content })),
      max_completion_tokens: request.maxOutputTokens,
      ...(request.temperature === undefined ? {} : { temperature: request.temperature }),
      stream: true,
      stream_options: { include_usage: true },
    };
    const response = await postCompletion(this.fetch, OPENAI_COMPLETIONS_URL, { authorization: `Bearer ${this.apiKey}` }, body, signal);
    let finishReason: AIChunk['finishReason'];
    let usage: AIUsage | undefined;
    for await (const value of parseSse(response)) {
      const event = objectOf(value);
      const choices = event?.choices;
      const choice = Array.isArray(choices) ? objectOf(choices[0]) : undefined;
      const content = objectOf(choice?.delta)?.content;
      if (typeof content === 'string' && content !== '') yield { text: content };
      const reason = choice?.finish_reason;
      if (reason !== undefined && reason !== null) finishReason = reason === 'length' ? 'length' : 'stop';
      const reported = objectOf(event?.usage);
      if (reported) usage = { inputTokens: countOf(reported.prompt_tokens), outputTokens: countOf(reported.completion_tokens) };
    }
    if (!finishReason) throw endedBeforeCompletion();
    yield usage ? { text: '', finishReason, usage } : { text: '', finishReason };
  }
}
