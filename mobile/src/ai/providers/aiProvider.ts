// What every provider adapter takes and produces, whatever the provider's own wire format.

/** The providers a personal connection can use. */
export type AIProviderName = 'openai' | 'anthropic' | 'gemini';

/** The provider names in their fixed order. */
export const AI_PROVIDER_NAMES: readonly AIProviderName[] = ['openai', 'anthropic', 'gemini'];

/** True when `value` names a provider adapter of this build. */
export function isAIProviderName(value: unknown): value is AIProviderName {
  return typeof value === 'string' && (AI_PROVIDER_NAMES as readonly string[]).includes(value);
}

/** Most output tokens a completion of this build asks for. */
export const AI_DEFAULT_OUTPUT_TOKENS = 2048;

/** One message of a conversation sent to a provider. */
export interface AIMessage {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

/** A completion request, the same for every provider. */
export interface AICompletionRequest {
  provider: AIProviderName;
  model: string;
  messages: AIMessage[];
  maxOutputTokens: number;
  /** Never set by this build's callers; left out of every body when absent. */
  temperature?: number;
}

/** Token counts a provider reported for one completion. */
export interface AIUsage {
  inputTokens: number;
  outputTokens: number;
}

/**
 * One piece of a streamed answer: text pieces, then exactly one final chunk with empty text and a
 * finish reason.
 */
export interface AIChunk {
  text: string;
  finishReason?: 'stop' | 'length';
  usage?: AIUsage;
}

/** What an adapter hands to its fetch function (always a POST or GET with text bodies here). */
export interface AIFetchInit {
  method?: string;
  headers?: HeadersInit;
  body?: unknown;
  signal?: AbortSignal | null;
}

/** The fetch function an adapter sends its request with (in this build: the shell's relay). */
export type AIFetch = (url: string, init?: AIFetchInit) => Promise<Response>;

/** A provider adapter: turns a completion request into the provider's request and its stream into chunks. */
export interface AIProvider {
  /** The provider this adapter speaks to. */
  readonly name: AIProviderName;
  /** Streams one completion; ends with the final chunk or throws. The signal goes to the fetch function. */
  stream(request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined>;
}
