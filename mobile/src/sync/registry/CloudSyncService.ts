import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import { trackAnalytics } from '@/monitoring';
import type { SyncSnapshot } from '../syncStatus';
import { syncErrorText } from '../syncStatus';
import type { SyncBackendKind } from './backendDescriptor';
import type { MobileSyncBackend } from './createMobileSyncBackend';
import type { MobileSyncBackendRegistry } from './MobileSyncBackendRegistry';
import type { SyncContentStore } from './syncContentStore';

/** The text a failed connection shows for its snapshot. */
export function connectionFailureMessage(snapshot: SyncSnapshot, providerName: string, i18n: I18n = sharedI18n): string {
  const { status } = snapshot;
  if (status.kind === 'failed') return syncErrorText(status.code, 'errors.sync.failed', providerName, i18n);
  if (status.kind === 'action-required') return syncErrorText(status.code, 'errors.sync.actionRequired', providerName, i18n);
  if (status.kind === 'offline') return i18n.t('errors.sync.offline');
  return i18n.t('errors.sync.connectionFailed', { provider: providerName });
}

/** A connected backend with its account and the snapshot after connecting. */
export interface ConnectedBackend<Store extends SyncContentStore = SyncContentStore> {
  readonly backend: MobileSyncBackend<Store>;
  readonly accountId: string;
  readonly snapshot: SyncSnapshot;
}

/** The service through which the sync context chooses, connects and disconnects backends. */
export class CloudSyncService<Store extends SyncContentStore = SyncContentStore> {
  constructor(
    private readonly registry: MobileSyncBackendRegistry<Store>,
    private readonly track: (name: string, params?: Record<string, unknown>) => void = trackAnalytics,
  ) {}

  /** The active backend. */
  active(): Promise<MobileSyncBackend<Store>> {
    return this.registry.getActive();
  }

  /** Every backend. */
  targets(): readonly MobileSyncBackend<Store>[] {
    return this.registry.list();
  }

  /** Makes the backend of `kind` active. */
  select(kind: SyncBackendKind): Promise<MobileSyncBackend<Store>> {
    return this.registry.select(kind);
  }

  /**
   * Connects a backend: a usable existing connection is reused unless fresh authentication is forced;
   * otherwise the controller connects interactively. Fails with the connection failure text when the
   * result is not connected (or, for a new connection, not healthy).
   */
  async connect(backend: MobileSyncBackend<Store>, options: { forceAuthentication?: boolean } = {}): Promise<ConnectedBackend<Store>> {
    const { controller } = backend;
    if (controller.getSnapshot().connection.kind === 'connected') await controller.waitForIdle();
    const current = controller.getSnapshot();
    const status = current.status;
    const expired = status.kind === 'action-required' && (status.code === 'authentication-required' || status.code === 'permission-revoked');
    const reused = current.connection.kind === 'connected' && !expired && options.forceAuthentication !== true;
    const snapshot = reused ? current : await controller.connect();
    const unhealthy = !reused && ['failed', 'action-required', 'offline'].includes(snapshot.status.kind);
    if (snapshot.connection.kind !== 'connected' || unhealthy) {
      throw new Error(connectionFailureMessage(snapshot, backend.displayName), { cause: snapshot.cause });
    }
    if (!reused) this.track('sync_connected', { provider: backend.kind });
    return { backend, accountId: snapshot.connection.accountId, snapshot };
  }

  /** Disconnects a backend through its controller. */
  disconnect(backend: MobileSyncBackend<Store>): Promise<SyncSnapshot> {
    return backend.controller.disconnect();
  }
}
