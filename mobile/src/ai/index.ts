export { allowedPersonalAIUrl, PERSONAL_AI_HOSTS } from './personalDestination';
export { deviceAICatalog, catalogModelsFor } from './deviceAICatalog';
export type { DeviceAICatalogEntry } from './deviceAICatalog';
export { AICompletionError } from './aiCompletionError';
export type { AICompletionErrorCode } from './aiCompletionError';
export { parseSse } from './parseSse';
export {
  AI_DEFAULT_OUTPUT_TOKENS, AI_PROVIDER_NAMES, isAIProviderName,
} from './providers/aiProvider';
export type {
  AIChunk, AICompletionRequest, AIFetch, AIFetchInit, AIMessage, AIProvider, AIProviderName, AIUsage,
} from './providers/aiProvider';
export { createAIProviders } from './providers/createAIProviders';
export type { AIProviderSettings, AIProvidersConfig } from './providers/createAIProviders';
export { OpenAICompatibleProvider } from './providers/openAICompatibleProvider';
export { AnthropicProvider } from './providers/anthropicProvider';
export { GeminiProvider } from './providers/geminiProvider';
export { deviceAIFetch } from './deviceAIFetch';
export { DeviceAIConnections, personalRequestCancelled } from './deviceAIConnections';
export type {
  DeviceAIConnection, DeviceAIConnectionInput, DeviceAIConnectionSummary,
} from './deviceAIConnections';
export type { DeviceAIModel } from './deviceAIProviders';
export { deviceAI, deviceAIEnabled } from './deviceAI';
