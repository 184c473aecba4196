import { AICompletionError } from '../aiCompletionError';
import { PERSONAL_AI_HOSTS } from '../personalDestination';
import { parseSse } from '../parseSse';
import type { AIChunk, AICompletionRequest } from './aiProvider';
import {
  conversationMessages, countOf, couldNotComplete, endedBeforeCompletion, objectOf, postCompletion, systemText,
} from './providerRequest';
import { ProviderAdapter } from './providerAdapter';

/** The messages endpoint of the Anthropic interface. */
export const ANTHROPIC_MESSAGES_URL = `https://${PERSONAL_AI_HOSTS.anthropic}/v1/messages`;

/** The interface version every Anthropic request names. */
export const ANTHROPIC_VERSION = '2023-06-01';

const STOP_REASONS = new Map<unknown, 'stop' | 'length'>([['end_turn', 'stop'], ['stop_sequence', 'stop'], ['max_tokens', 'length']]);

/** The adapter of the Anthropic messages interface; system messages travel as one `system` text. */
export class AnthropicProvider extends ProviderAdapter {
  readonly name = 'anthropic';

  override async *stream(request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined> {
    const system = systemText(request.messages);
    const body = {
      model: request.model,
      messages: conversationMessages(request.messages).map(({ role, content }) => ({ role, content })),
      max_tokens: request.maxOutputTokens,
      ...(request.temperature === undefined ? {} : { temperature: request.temperature }),
      stream: true,
      ...(system === '' ? {} : { system }),
    };
    const headers = { 'x-api-key': this.apiKey, 'anthropic-version': ANTHROPIC_VERSION };
    const response = await postCompletion(this.fetch, ANTHROPIC_MESSAGES_URL, headers, body, signal);
    let finishReason: AIChunk['finishReason'];
    let inputTokens = 0;
    let outputTokens = 0;
    let stopped = false;
    for await (const value of parseSse(response)) {
      const event = objectOf(value);
      switch (event?.type) {
        case 'error':
          throw new AICompletionError('UPSTREAM_ERROR', 'AI provider stream failed');
        case 'message_start':
          inputTokens = countOf(objectOf(objectOf(event.message)?.usage)?.input_tokens);
          break;
        case 'content_block_delta': {
          const text = objectOf(event.delta)?.text;
          if (typeof text === 'string' && text !== '') yield { text };
          break;
        }
        case 'message_delta': {
          const usage = objectOf(event.usage);
          if (usage && usage.output_tokens !== undefined) outputTokens = countOf(usage.output_tokens);
          const reason = objectOf(event.delta)?.stop_reason;
          if (reason !== undefined && reason !== null) {
            const mapped = STOP_REASONS.get(reason);
            if (!mapped) throw couldNotComplete();
            finishReason = mapped;
          }
          break;
        }
        case 'message_stop':
          stopped = true;
          break;
        default:
          break;
      }
    }
    if (!stopped || !finishReason) throw endedBeforeCompletion();
    yield { text: '', finishReason, usage: { inputTokens, outputTokens } };
  }
}
