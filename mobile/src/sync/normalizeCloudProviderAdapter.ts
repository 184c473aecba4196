import { SyncError } from './errors';
import type { CloudProviderAdapter } from './providerContract';

/**
 * A `SyncError` unchanged; anything else as "provider-unavailable" with the thrown error's message (or
 * "Cloud provider is unavailable" for a value that is not an error) and the thrown value as cause.
 */
export function normalizeCloudProviderError(error: unknown): SyncError {
  if (error instanceof SyncError) return error;
  const message = error instanceof Error ? error.message : 'Cloud provider is unavailable';
  return new SyncError('provider-unavailable', message, undefined, error);
}

/** An adapter as the engine receives it: the forwarding operations only, failing with `SyncError` alone. */
export type NormalizedCloudProvider = Omit<CloudProviderAdapter, 'uploadConcurrency' | 'normalizeProviderVersion'>;

const REQUIRED = [
  'getConnectionStatus', 'connect', 'disconnect', 'pull', 'push', 'pushBlob', 'pullBlob', 'deleteBlob',
  'readLibraryRecovery', 'writeLibraryRecovery',
] as const;
const OPTIONAL = ['readCurrent', 'refreshAuthentication', 'subscribeToRemoteChanges'] as const;

function forward<Args extends unknown[], Result>(operation: (...args: Args) => Promise<Result>) {
  return async (...args: Args): Promise<Result> => {
    try {
      return await operation(...args);
    } catch (error) {
      throw normalizeCloudProviderError(error);
    }
  };
}

/**
 * Wraps an adapter so that every failure reaches the caller as a `SyncError`. The optional operations
 * exist on the result only when the adapter has them; `uploadConcurrency` and `normalizeProviderVersion`
 * are not carried, so passes over the wrapper push one record at a time.
 */
export function normalizeCloudProviderAdapter(adapter: CloudProviderAdapter): NormalizedCloudProvider {
  const wrapped: Record<string, unknown> = {};
  for (const name of [...REQUIRED, ...OPTIONAL]) {
    const operation = adapter[name] as ((...args: unknown[]) => Promise<unknown>) | undefined;
    if (operation !== undefined) wrapped[name] = forward(operation.bind(adapter));
  }
  return wrapped as unknown as NormalizedCloudProvider;
}
