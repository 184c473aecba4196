// The one AI client of the assistant screens: server models and personal models in one list, one
// completion streamed from the backend or over a personal connection, the allowance, and the
// personal connections.

import type { DeviceAIConnectionInput, DeviceAIConnectionSummary } from '../deviceAIConnections';
import type { AIMessage, AIProviderName } from '../providers/aiProvider';
import { AI_DEFAULT_OUTPUT_TOKENS } from '../providers/aiProvider';
import { cancellationError, readCompletionStream } from './completionStream';

/** Error of a personal model or connection call while personal AI is off. */
export const PERSONAL_AI_UNAVAILABLE = 'Personal AI unavailable';
/** The system message sent before a request that carries the document. */
export const CONTEXT_SYSTEM_MESSAGE = 'Use only the context explicitly supplied by the user.';

/** One selectable model: a server model, or a personal one with its connection. */
export interface AIModelEntry {
  provider: string;
  id: string;
  displayName: string;
  usageMultiplier: number;
  requestLimit?: number;
  dailyRequestLimit?: number;
  limitPeriod?: string;
  unlimited?: boolean;
  connectionId?: string;
  connectionLabel?: string;
  [field: string]: unknown;
}

/** The writer's server allowance of the current period. */
export interface AIUsageRecord {
  requestCount: number;
  requestLimit: number;
  consumedTokens: number;
  tokenLimit: number;
  reservedTokens: number;
  resetsAt: string;
  limitPeriod: string;
  unlimited: boolean;
}

/** The model list: server entries, then personal ones. */
export interface AIModelList {
  data: AIModelEntry[];
  usage?: AIUsageRecord;
  [field: string]: unknown;
}

/** What `streamAICompletion` takes. */
export interface AICompletionOptions {
  provider: string;
  model: string;
  prompt: string;
  history?: AIMessage[];
  context?: string;
  connectionId?: string;
  signal?: AbortSignal;
  onDelta: (text: string) => void;
  onCancellationUnconfirmed?: () => void;
}

/** The personal connections as the screens see them. */
export interface PersonalAIConnections {
  enabled: boolean;
  data: DeviceAIConnectionSummary[];
}

/** The personal connection manager the client uses. */
export interface PersonalConnections {
  list(): Promise<DeviceAIConnectionSummary[]>;
  save(input: DeviceAIConnectionInput, signal?: AbortSignal): Promise<void>;
  remove(id: string): Promise<void>;
  complete(connectionId: string, request: {
    provider: AIProviderName; model: string; messages: AIMessage[]; maxOutputTokens: number;
  }, signal: AbortSignal | undefined, onText: (text: string) => void): Promise<void>;
}

/** What the client is built from. */
export interface ServerAIOptions {
  ensureSession(): Promise<unknown>;
  apiFetch(path: string, init?: RequestInit): Promise<Response>;
  apiRequest<T>(path: string, init?: RequestInit): Promise<T>;
  isApiError400(error: unknown): boolean;
  personal: PersonalConnections;
  personalEnabled(): boolean;
  createId(): string;
  /** The translated "AI response stream interrupted." */
  interruptedMessage(): string;
}

/** The messages of one request: the document context (if any) wraps only the newest prompt. */
export function completionMessages(prompt: string, history: readonly AIMessage[] = [], context?: string): AIMessage[] {
  if (context) {
    return [
      { role: 'system', content: CONTEXT_SYSTEM_MESSAGE },
      ...history,
      { role: 'user', content: `Context:\n${context}\n\nRequest:\n${prompt}` },
    ];
  }
  return [...history, { role: 'user', content: prompt }];
}

const json = (body: unknown): RequestInit => ({
  method: 'POST',
  headers: { 'content-type': 'application/json' },
  body: JSON.stringify(body),
});

/** Builds the client over the given backend, session and personal connections. */
export function createServerAI(options: ServerAIOptions) {
  const getPersonalAIConnections = async (): Promise<PersonalAIConnections> => {
    const enabled = options.personalEnabled();
    return { enabled, data: enabled ? await options.personal.list() : [] };
  };

  return {
    async getAIModels(): Promise<AIModelList> {
      await options.ensureSession();
      let list: AIModelList;
      try {
        list = await options.apiRequest<AIModelList>('/api/v1/ai/models?catalogVersion=3');
      } catch (error) {
        if (!options.isApiError400(error)) throw error;
        list = await options.apiRequest<AIModelList>('/api/v1/ai/models?catalogVersion=2');
      }
      const server = (Array.isArray(list.data) ? list.data : []).filter((entry) => entry.connectionId === undefined);
      let connections: DeviceAIConnectionSummary[] = [];
      if (options.personalEnabled()) connections = await options.personal.list().catch(() => []);
      const personal = connections.flatMap((connection) => connection.models.map((model): AIModelEntry => ({
        id: model.id,
        displayName: model.displayName,
        provider: connection.provider,
        connectionId: connection.id,
        connectionLabel: connection.label,
        usageMultiplier: 0,
        dailyRequestLimit: 0,
      })));
      return { ...list, data: [...server, ...personal] };
    },

    async streamAICompletion(completion: AICompletionOptions): Promise<void> {
      const { signal } = completion;
      if (signal?.aborted) throw cancellationError(signal);
      const messages = completionMessages(completion.prompt, completion.history, completion.context);
      if (completion.connectionId !== undefined) {
        if (!options.personalEnabled()) throw new Error(PERSONAL_AI_UNAVAILABLE);
        return options.personal.complete(completion.connectionId, {
          provider: completion.provider as AIProviderName, model: completion.model, messages, maxOutputTokens: AI_DEFAULT_OUTPUT_TOKENS,
        }, signal, completion.onDelta);
      }
      await options.ensureSession();
      const requestId = options.createId();
      let cancelling: Promise<void> | null = null;
      const onAbort = () => {
        if (cancelling) return;
        cancelling = options.apiRequest<{ data?: { cancelled?: boolean } }>('/api/v1/ai/completions/cancel', json({ requestId }))
          .then((reply) => {
            if (reply?.data?.cancelled !== true) completion.onCancellationUnconfirmed?.();
          }, () => completion.onCancellationUnconfirmed?.());
      };
      signal?.addEventListener('abort', onAbort);
      try {
        if (signal?.aborted) throw cancellationError(signal);
        const response = await options.apiFetch('/api/v1/ai/completions', {
          ...json({ requestId, provider: completion.provider, model: completion.model, messages, maxOutputTokens: AI_DEFAULT_OUTPUT_TOKENS }),
          ...(signal ? { signal } : {}),
        });
        await readCompletionStream(response, signal, completion.onDelta, options.interruptedMessage());
      } catch (error) {
        // A fetch torn down by the signal reports the cancellation, not the network.
        throw signal?.aborted ? cancellationError(signal) : error;
      } finally {
        signal?.removeEventListener('abort', onAbort);
        if (cancelling) await cancelling;
      }
    },

    async getAIUsage(): Promise<{ data: AIUsageRecord }> {
      await options.ensureSession();
      return options.apiRequest<{ data: AIUsageRecord }>('/api/v1/ai/usage');
    },

    getPersonalAIConnections,

    async savePersonalAIConnection(input: DeviceAIConnectionInput, signal?: AbortSignal): Promise<PersonalAIConnections> {
      if (!options.personalEnabled()) throw new Error(PERSONAL_AI_UNAVAILABLE);
      await options.personal.save(input, signal ?? new AbortController().signal);
      return getPersonalAIConnections();
    },

    async deletePersonalAIConnection(id: string): Promise<PersonalAIConnections> {
      await options.personal.remove(id);
      return getPersonalAIConnections();
    },
  };
}

/** The client's type. */
export type ServerAI = ReturnType<typeof createServerAI>;
