// The writer's personal provider connections: kept in the device vault, checked against the
// provider before they are stored, and used for one completion at a time per call.

import type { DeviceAIConnectionEntry } from '@/storage/deviceAIVault';
import type { DeviceAIModel, DeviceAIProviders } from './deviceAIProviders';
import { PERSONAL_REQUEST_CANCELLED } from './deviceAIFetch';
import type { AICompletionRequest, AIProviderName } from './providers/aiProvider';

/** Error of a key that is too short, too long or spans lines. */
export const INVALID_CREDENTIAL = 'Invalid credential';
/** Error of a key that reaches no model of the catalogue. */
export const NO_SUPPORTED_MODELS = 'No supported models';
/** Error of a completion over a connection that is gone or does not offer the model. */
export const CONNECTION_UNAVAILABLE = 'Personal connection unavailable';
/** Error of a completion stream that ended before the provider finished its answer. */
export const INCOMPLETE_RESPONSE = 'Incomplete personal response';

/** Shortest and longest key the manager stores (after trimming). */
export const MIN_KEY_LENGTH = 10;
export const MAX_KEY_LENGTH = 4096;
/** Longest connection label, in UTF-16 code units. */
export const MAX_LABEL_LENGTH = 60;

/** A connection as the vault stores it, key included (members in their stored order). */
export type DeviceAIConnection = {
  id: string;
  provider: AIProviderName;
  label: string;
  models: DeviceAIModel[];
  updatedAt: string;
  secret: string;
};

/** A connection as it is handed out: everything but the key. */
export type DeviceAIConnectionSummary = Omit<DeviceAIConnection, 'secret'>;

/** What `save` takes: the provider, the key as typed and the writer's label. */
export interface DeviceAIConnectionInput {
  provider: string;
  apiKey: string;
  label: string;
}

/** The vault the manager keeps its connections in. */
export interface DeviceAIConnectionVault {
  read(): Promise<DeviceAIConnectionEntry[]>;
  write(entries: readonly DeviceAIConnectionEntry[]): Promise<void>;
}

/** What the manager is built from. */
export interface DeviceAIConnectionsOptions {
  vault: DeviceAIConnectionVault;
  providers: DeviceAIProviders;
  createId: () => string;
  now: () => string;
}

/** The cancellation error of a save or a completion, named "AbortError" so callers can tell it from a failure. */
export function personalRequestCancelled(): Error {
  const error = new Error(PERSONAL_REQUEST_CANCELLED);
  error.name = 'AbortError';
  return error;
}

// A label trimmed and cut to its first 60 code units, never between the halves of a surrogate pair.
function storedLabel(label: string): string {
  const trimmed = label.trim();
  if (trimmed.length <= MAX_LABEL_LENGTH) return trimmed;
  const cut = trimmed.slice(0, MAX_LABEL_LENGTH);
  const last = cut.charCodeAt(MAX_LABEL_LENGTH - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

function validKey(key: string): boolean {
  return key.length >= MIN_KEY_LENGTH && key.length <= MAX_KEY_LENGTH && !/[\r\n]/.test(key);
}

function withoutSecret(entry: DeviceAIConnectionEntry): DeviceAIConnectionSummary {
  const { secret: _secret, ...summary } = entry;
  return summary as DeviceAIConnectionSummary;
}

/**
 * Lists, saves, removes and uses the personal connections. Vault reads and writes run one after
 * another in a serial queue; completions stream outside it, and saving or removing a connection
 * stops the completions that use it.
 */
export class DeviceAIConnections {
  private queue: Promise<unknown> = Promise.resolve();
  private readonly active = new Map<string, Set<AbortController>>();

  constructor(private readonly options: DeviceAIConnectionsOptions) {}

  /** The stored connections, without their keys, in the order they were saved. */
  list(): Promise<DeviceAIConnectionSummary[]> {
    return this.serial(async () => (await this.options.vault.read()).map(withoutSecret));
  }

  /**
   * Checks the key with the provider and stores it with the catalogue models it reaches, replacing
   * the connection of the same provider (whose id it keeps). A failed or cancelled save leaves the
   * vault as it was.
   */
  save(input: DeviceAIConnectionInput, signal?: AbortSignal): Promise<void> {
    return this.serial(async () => {
      if (signal?.aborted) throw personalRequestCancelled();
      const key = input.apiKey.trim();
      if (!validKey(key)) throw new Error(INVALID_CREDENTIAL);
      const before = await this.options.vault.read();
      let models: DeviceAIModel[];
      try {
        models = await this.options.providers.validate(input.provider, key, signal);
      } catch (error) {
        throw signal?.aborted ? personalRequestCancelled() : error;
      }
      if (signal?.aborted) throw personalRequestCancelled();
      if (models.length === 0) throw new Error(NO_SUPPORTED_MODELS);
      const id = before.find((entry) => entry.provider === input.provider)?.id ?? this.options.createId();
      const record: DeviceAIConnection = {
        id,
        provider: input.provider as AIProviderName,
        label: storedLabel(input.label),
        models,
        updatedAt: this.options.now(),
        secret: key,
      };
      await this.options.vault.write([...before.filter((entry) => entry.id !== id), record]);
      // The old key stops being used at once.
      this.cancel(id);
      if (signal?.aborted) {
        await this.options.vault.write(before);
        throw personalRequestCancelled();
      }
    });
  }

  /** Stops the completions of connection `id` and deletes it (the last one removes the vault item). */
  remove(id: string): Promise<void> {
    return this.serial(async () => {
      this.cancel(id);
      const entries = await this.options.vault.read();
      await this.options.vault.write(entries.filter((entry) => entry.id !== id));
    });
  }

  /** Stops every completion streaming over connection `id`. */
  cancel(id: string): void {
    for (const controller of this.active.get(id) ?? []) controller.abort();
  }

  /**
   * Streams one completion over connection `connectionId`, handing every non-empty text piece to
   * `onText`. Resolves once the provider finished the answer; a stream that ends without a finish
   * throws "Incomplete personal response", a cancellation throws "Personal request cancelled".
   */
  async complete(
    connectionId: string,
    request: AICompletionRequest,
    signal: AbortSignal | undefined,
    onText: (text: string) => void,
  ): Promise<void> {
    const local = new AbortController();
    const onAbort = () => local.abort();
    signal?.addEventListener('abort', onAbort, { once: true });
    if (signal?.aborted) local.abort();
    let registered = false;
    try {
      const secret = await this.serial(async () => {
        if (local.signal.aborted) throw personalRequestCancelled();
        const entry = (await this.options.vault.read()).find((candidate) => candidate.id === connectionId);
        const offered = entry?.provider === request.provider
          && entry.models.some((model) => (model as Partial<DeviceAIModel> | null)?.id === request.model);
        if (!entry || !offered) throw new Error(CONNECTION_UNAVAILABLE);
        this.register(connectionId, local);
        registered = true;
        return entry.secret;
      });
      let finished = false;
      try {
        for await (const chunk of this.options.providers.stream(secret, request, local.signal)) {
          if (local.signal.aborted) throw personalRequestCancelled();
          if (chunk.text !== '') onText(chunk.text);
          if (chunk.finishReason === 'stop' || chunk.finishReason === 'length') finished = true;
        }
      } catch (error) {
        // A stream stopped by a cancel fails inside the relay; the caller learns it was a cancel.
        throw local.signal.aborted ? personalRequestCancelled() : error;
      }
      if (local.signal.aborted) throw personalRequestCancelled();
      if (!finished) throw new Error(INCOMPLETE_RESPONSE);
    } finally {
      signal?.removeEventListener('abort', onAbort);
      if (registered) this.unregister(connectionId, local);
    }
  }

  // Runs `step` after every earlier step has settled; its failure rejects only its own caller.
  private serial<T>(step: () => Promise<T>): Promise<T> {
    const result = this.queue.then(step);
    this.queue = result.catch(() => undefined);
    return result;
  }

  private register(id: string, controller: AbortController): void {
    const set = this.active.get(id) ?? new Set<AbortController>();
    set.add(controller);
    this.active.set(id, set);
  }

  private unregister(id: string, controller: AbortController): void {
    const set = this.active.get(id);
    if (!set) return;
    set.delete(controller);
    if (set.size === 0) this.active.delete(id);
  }
}
