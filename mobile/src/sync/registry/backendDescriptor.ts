import type { CloudCapabilities } from '../providerContract';

/** The cloud backends the application knows. */
export type SyncBackendKind = 'google-drive' | 'icloud';

/** Whether a backend can be used in this build and on this platform. */
export type BackendAvailability =
  | { readonly available: true }
  | { readonly available: false; readonly reason: 'missing-configuration' | 'unsupported-platform' };

/** What the screens know of a backend before using it. */
export interface SyncBackendDescriptor {
  readonly kind: SyncBackendKind;
  /** The icon name: the same words as the kind. */
  readonly icon: SyncBackendKind;
  readonly displayName: string;
  readonly availability: BackendAvailability;
  readonly capabilities: CloudCapabilities;
}

/** The preference that names the active backend. */
export const ACTIVE_PROVIDER_KEY = 'sync.active-provider';
