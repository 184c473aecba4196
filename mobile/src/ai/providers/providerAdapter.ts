import type { AIChunk, AICompletionRequest, AIFetch, AIProvider, AIProviderName } from './aiProvider';

/** What every adapter is made of: the provider key, the models it was configured for, and its fetch function. */
export abstract class ProviderAdapter implements AIProvider {
  /** The provider this adapter speaks to. */
  abstract readonly name: AIProviderName;

  constructor(
    protected readonly apiKey: string,
    /** The models this adapter was configured for. */
    readonly models: readonly string[],
    protected readonly fetch: AIFetch,
  ) {}

  /** Streams one completion; ends with the final chunk or throws. */
  abstract stream(request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined>;
}
