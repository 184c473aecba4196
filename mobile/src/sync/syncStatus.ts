// The observable state of a sync backend: its connection and the status of its last or current pass.
import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import { SyncError, type SyncErrorCode } from './errors';
import type { ConnectionStatus } from './providerContract';

/** Where the backend's sync stands. */
export type SyncStatus =
  | { readonly kind: 'idle'; readonly lastSyncedAt?: string; readonly lastSyncedRevision?: number }
  | { readonly kind: 'syncing'; readonly pendingItems: number }
  | { readonly kind: 'offline'; readonly pendingItems: number }
  | { readonly kind: 'conflict'; readonly conflicts: number }
  | { readonly kind: 'action-required'; readonly code: string; readonly pendingItems: number; readonly detail?: string }
  | { readonly kind: 'failed'; readonly code: string; readonly retryable: boolean; readonly detail?: string };

/** The connection and status of one backend, with the error behind a failure. */
export interface SyncSnapshot {
  readonly connection: ConnectionStatus;
  readonly status: SyncStatus;
  readonly cause?: unknown;
}

/** Disconnected and idle: every controller starts here. */
export const INITIAL_SYNC_SNAPSHOT: SyncSnapshot = Object.freeze({
  connection: Object.freeze({ kind: 'disconnected' as const }),
  status: Object.freeze({ kind: 'idle' as const }),
});

/** The waits before the second, third and fourth attempt of a pass that failed in a way that may heal. */
export const SYNC_RETRY_DELAYS_MS: readonly number[] = Object.freeze([1000, 3000, 10_000]);

/** Codes after which the controller tries the pass again. */
export const RETRYABLE_SYNC_CODES: ReadonlySet<string> = new Set<SyncErrorCode>([
  'network-unavailable', 'rate-limited', 'provider-unavailable', 'conflict',
]);

/** Codes after which the controller waits for the user. */
export const ACTION_REQUIRED_SYNC_CODES: ReadonlySet<string> = new Set<SyncErrorCode>([
  'authentication-required', 'permission-revoked', 'quota-exceeded', 'unsupported-version', 'corrupt-remote-data',
  'account-mismatch',
]);

/** The text of "my.syncErrors." + code, else the text of `fallbackKey`, each with the provider's name. */
export function syncErrorText(code: string, fallbackKey: string, providerName: string, i18n: I18n = sharedI18n): string {
  const key = `my.syncErrors.${code}`;
  return i18n.exists(key) ? i18n.t(key, { provider: providerName }) : i18n.t(fallbackKey, { provider: providerName });
}

/**
 * Passes for "idle" and "syncing"; for any other status fails with the `SyncError` a screen shows
 * (its user-facing text, the status code and the snapshot's cause).
 */
export function assertSuccessfulSync(snapshot: SyncSnapshot, providerName: string, i18n: I18n = sharedI18n): void {
  const { status, cause } = snapshot;
  switch (status.kind) {
    case 'idle':
    case 'syncing':
      return;
    case 'offline':
      throw new SyncError('network-unavailable', i18n.t('errors.sync.offline'));
    case 'failed':
      throw new SyncError(status.code as SyncErrorCode, syncErrorText(status.code, 'errors.sync.failed', providerName, i18n), undefined, cause);
    case 'action-required':
      throw new SyncError(
        status.code as SyncErrorCode,
        syncErrorText(status.code, 'errors.sync.actionRequired', providerName, i18n),
        undefined,
        cause,
      );
    case 'conflict':
      throw new SyncError('conflict', i18n.t('errors.sync.conflict'));
  }
}
