// The connection manager's way to the providers: checking a key against the provider's model list,
// and streaming one completion with the provider's adapter.

import { catalogModelsFor } from './deviceAICatalog';
import { deviceAIFetch } from './deviceAIFetch';
import { PERSONAL_AI_HOSTS } from './personalDestination';
import { ANTHROPIC_VERSION } from './providers/anthropicProvider';
import type { AIChunk, AICompletionRequest, AIFetch, AIProviderName } from './providers/aiProvider';
import { isAIProviderName } from './providers/aiProvider';
import { createAIProviders } from './providers/createAIProviders';
import { objectOf } from './providers/providerRequest';

/** A model a connection may use, as the connection stores it. */
export interface DeviceAIModel {
  id: string;
  displayName: string;
}

/** What the connection manager needs of the providers (tests put a scripted one in its place). */
export interface DeviceAIProviders {
  /** The catalogue models `key` may use with `provider`; throws when the provider refuses the key. */
  validate(provider: string, key: string, signal?: AbortSignal): Promise<DeviceAIModel[]>;
  /** Streams one completion over `key` with the adapter of the request's provider. */
  stream(key: string, request: AICompletionRequest, signal?: AbortSignal): AsyncGenerator<AIChunk, void, undefined>;
}

/** Error of a provider name this build has no adapter for. */
export const UNSUPPORTED_PROVIDER = 'Unsupported personal provider';
/** Error of a key whose model list the provider refused. */
export const VALIDATION_FAILED = 'Personal credential validation failed';
/** How long a key validation may take. */
export const VALIDATION_TIME_LIMIT_MS = 15_000;
/** How long a completion stream may take on this side. */
export const COMPLETION_TIME_LIMIT_MS = 120_000;

interface ModelListEndpoint {
  url: string;
  headers(key: string): Record<string, string>;
  ids(reply: Record<string, unknown> | undefined): string[];
}

// The members `member`[*].`field` of a model-list reply that are text.
function listed(reply: Record<string, unknown> | undefined, member: string, field: string): string[] {
  const list = reply?.[member];
  if (!Array.isArray(list)) return [];
  return list.map((item) => objectOf(item)?.[field]).filter((value): value is string => typeof value === 'string');
}

const MODEL_LISTS: Record<AIProviderName, ModelListEndpoint> = {
  openai: {
    url: `https://${PERSONAL_AI_HOSTS.openai}/v1/models`,
    headers: (key) => ({ authorization: `Bearer ${key}` }),
    ids: (reply) => listed(reply, 'data', 'id'),
  },
  anthropic: {
    url: `https://${PERSONAL_AI_HOSTS.anthropic}/v1/models?limit=1000`,
    headers: (key) => ({ 'x-api-key': key, 'anthropic-version': ANTHROPIC_VERSION }),
    ids: (reply) => listed(reply, 'data', 'id'),
  },
  gemini: {
    url: `https://${PERSONAL_AI_HOSTS.gemini}/v1beta/models?pageSize=1000`,
    headers: (key) => ({ 'x-goog-api-key': key }),
    ids: (reply) => listed(reply, 'models', 'name').map((name) => (name.startsWith('models/') ? name.slice('models/'.length) : name)),
  },
};

// A controller cancelled with `signal` or after `limit` ms, and the clean-up of both triggers.
function limitedController(signal: AbortSignal | undefined, limit: number): { controller: AbortController; release(): void } {
  const controller = new AbortController();
  const onAbort = () => controller.abort();
  const timer = setTimeout(() => controller.abort(), limit);
  signal?.addEventListener('abort', onAbort, { once: true });
  if (signal?.aborted) controller.abort();
  return {
    controller,
    release() {
      clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
    },
  };
}

/** The providers as the connection manager reaches them, over `fetch` (the shell's relay by default). */
export function createDeviceAIProviders(fetch: AIFetch = deviceAIFetch): DeviceAIProviders {
  return {
    async validate(provider, key, signal) {
      if (!isAIProviderName(provider)) throw new Error(UNSUPPORTED_PROVIDER);
      const endpoint = MODEL_LISTS[provider];
      const { controller, release } = limitedController(signal, VALIDATION_TIME_LIMIT_MS);
      try {
        const response = await fetch(endpoint.url, { method: 'GET', headers: endpoint.headers(key), signal: controller.signal });
        if (response.status < 200 || response.status > 299) {
          await response.body?.cancel().catch(() => {});
          throw new Error(VALIDATION_FAILED);
        }
        return catalogModelsFor(provider, endpoint.ids(objectOf(await response.json())));
      } finally {
        release();
      }
    },

    async *stream(key, request, signal) {
      const [adapter] = createAIProviders({ [request.provider]: { apiKey: key, models: [request.model] } }, fetch);
      if (!adapter || adapter.name !== request.provider) throw new Error(UNSUPPORTED_PROVIDER);
      const { controller, release } = limitedController(signal, COMPLETION_TIME_LIMIT_MS);
      try {
        yield* adapter.stream(request, controller.signal);
      } finally {
        release();
      }
    },
  };
}

/** The providers over the shell's relay. */
export const deviceAIProviders: DeviceAIProviders = createDeviceAIProviders();
