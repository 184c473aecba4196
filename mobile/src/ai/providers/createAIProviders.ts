import { AnthropicProvider } from './anthropicProvider';
import { AI_PROVIDER_NAMES, type AIFetch, type AIProvider, type AIProviderName } from './aiProvider';
import { GeminiProvider } from './geminiProvider';
import { OpenAICompatibleProvider } from './openAICompatibleProvider';

/** The key and models of one provider. */
export interface AIProviderSettings {
  apiKey: string;
  models: readonly string[];
}

/** Settings by provider name; the personal path passes exactly one entry. */
export type AIProvidersConfig = Partial<Record<AIProviderName, AIProviderSettings>>;

const ADAPTERS: Record<AIProviderName, new (apiKey: string, models: readonly string[], fetch: AIFetch) => AIProvider> = {
  openai: OpenAICompatibleProvider,
  anthropic: AnthropicProvider,
  gemini: GeminiProvider,
};

/**
 * One adapter for each provider in `config` with a non-empty key, in the fixed order openai,
 * anthropic, gemini; every adapter sends its requests with `fetch`.
 */
export function createAIProviders(config: AIProvidersConfig, fetch: AIFetch): AIProvider[] {
  return AI_PROVIDER_NAMES.flatMap((name) => {
    const settings = config[name];
    if (!settings || settings.apiKey === '') return [];
    return [new ADAPTERS[name](settings.apiKey, settings.models, fetch)];
  });
}
