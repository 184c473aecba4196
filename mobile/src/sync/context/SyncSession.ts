// The state and operations behind the sync context: the active backend and its mirrored snapshot, the
// scheduler of automatic runs, and the screen operations, serialised so that at most one connection,
// recovery, restore, disconnect or manual sync runs at a time.
import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import { SyncError } from '../errors';
import { driveContentCount } from '../import/mergeLibrary';
import type { NormalizedCloudProvider } from '../normalizeCloudProviderAdapter';
import type { BackendAvailability, SyncBackendKind } from '../registry/backendDescriptor';
import type { CloudSyncService } from '../registry/CloudSyncService';
import type { MobileSyncBackend } from '../registry/createMobileSyncBackend';
import { attachmentsMissingForCloudSwitch, prepareCloudSwitch } from '../registry/cloudSwitch';
import { initializeStoredLibraryBackend } from '../registry/initializeStoredLibraryBackend';
import type { LibraryBackupSummary, SyncRuntime } from '../registry/syncRuntime';
import { APP_SYNC_SCHEDULE, type SyncReason, type SyncScheduleConfig, SyncScheduler } from '../SyncScheduler';
import { synchronizeLibrary } from '../synchronizeLibrary';
import { INITIAL_SYNC_SNAPSHOT, type SyncSnapshot, assertSuccessfulSync } from '../syncStatus';
import type { ConnectOptions, RecoveryConnection, SyncProviderSummary, SyncViewState } from './syncContextTypes';

/** Trash retention the context keeps while a backend is known. */
export const TRASH_RETENTION_DAYS = 90;

const NO_BACKEND_AVAILABILITY: BackendAvailability = Object.freeze({ available: false, reason: 'missing-configuration' });

/** A merge the writer refused; the local library stays as it was. */
export class CloudMergeCancelledError extends Error {
  override readonly name = 'CloudMergeCancelledError';
}

/**
 * The connection found the cloud account this library was kept in without the library's recovery record
 * (the cloud was emptied, or another account of the same kind was signed in); it goes on only once the
 * writer agrees to attach that empty storage (`attachEmptyCloud`).
 */
export class EmptyCloudBindingConfirmationRequired extends Error {
  override readonly name = 'EmptyCloudBindingConfirmationRequired';
  constructor(message: string, readonly providerName: string) {
    super(message);
  }
}

// A failure a later sync may overcome: the cloud stays connected after it.
function isTransientSyncFailure(error: unknown): boolean {
  for (let current: unknown = error; current instanceof Error; current = current.cause) {
    if (current instanceof SyncError) return ['provider-unavailable', 'network-unavailable', 'rate-limited'].includes(current.code);
    if (current.cause === current) break;
  }
  return false;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The sync context's model: one per mounted `SyncProvider`. */
export class SyncSession {
  private backend: MobileSyncBackend | undefined;
  private snapshot: SyncSnapshot = INITIAL_SYNC_SNAPSHOT;
  private stopMirroring: (() => void) | undefined;
  private connectInFlight: Promise<boolean> | undefined;
  private busy = false;
  private manualSync: Promise<SyncSnapshot> | undefined;
  private scheduledSync: Promise<SyncSnapshot> | undefined;
  private refreshing = false;
  private contentRevision = 0;
  private remoteContentRevision = 0;
  private online = true;
  private automaticSyncEnabled = true;
  private scheduler: SyncScheduler<SyncSnapshot> | undefined;
  private disposed = false;
  private state: SyncViewState;
  private readonly listeners = new Set<() => void>();
  /** A number that changes whenever a new scheduler replaces the old one. */
  schedulerGeneration = 0;

  constructor(
    private readonly service: CloudSyncService,
    private readonly runtime: SyncRuntime,
    private readonly schedule: SyncScheduleConfig = APP_SYNC_SCHEDULE,
    private readonly i18n: I18n = sharedI18n,
    /** Resolves once the launch's writes to the library (trash expiry and retention) may run. */
    private readonly upkeep: () => Promise<void> = () => Promise.resolve(),
  ) {
    this.state = this.viewState();
  }

  // ---- Observation ----

  /** The current view state; a new object after every change. */
  getState(): SyncViewState {
    return this.state;
  }

  /** Calls `listener` after every change of the view state until the returned function is called. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The active backend, once known. */
  activeBackend(): MobileSyncBackend | undefined {
    return this.backend;
  }

  // ---- Lifecycle and inputs ----

  /**
   * Resolves the active backend, makes it active and runs its start-up (controller, then trash expiry once
   * `upkeep` allows), then keeps the trash for the retention days. A failure shows as a retryable
   * "provider-unavailable".
   */
  async start(): Promise<void> {
    // A session disposed by an unmount may be started again by the next mount.
    this.disposed = false;
    try {
      const backend = await this.service.active();
      if (this.disposed) return;
      this.activate(backend);
      await initializeStoredLibraryBackend(backend, this.runtime.getStoredIdentity, undefined, this.upkeep);
      if (this.disposed) return;
      // Also fails, ignored, while the device has no library yet.
      await backend.getContentStore().then((store) => store.extendTrashRetention(TRASH_RETENTION_DAYS)).catch(() => undefined);
    } catch (error) {
      if (this.disposed) return;
      this.showFailure('provider-unavailable', error);
    }
  }

  /** Stops the scheduler and the mirroring; later results are ignored. */
  dispose(): void {
    this.disposed = true;
    this.scheduler?.dispose();
    this.scheduler = undefined;
    this.stopMirroring?.();
    this.stopMirroring = undefined;
  }

  /** Passes the network's online state to the active backend. */
  setOnline(online: boolean): void {
    this.online = online;
    this.backend?.setOnline(online);
  }

  /** Switches automatic runs on or off (the scheduler exists only while they are on). */
  setAutomaticSyncEnabled(enabled: boolean): void {
    if (this.automaticSyncEnabled === enabled) return;
    this.automaticSyncEnabled = enabled;
    this.replaceScheduler();
    this.emit();
  }

  /** A successful local write: the content revision rises, and a connected backend schedules a pass. */
  noteLocalWrite(): void {
    this.contentRevision += 1;
    if (this.isConnected()) this.scheduler?.schedule('local-change');
    this.emit();
  }

  /** Queues an automatic run for `reason` when a scheduler exists and the backend is available. */
  requestSync(reason: SyncReason): void {
    if (this.backend?.availability.available !== true) return;
    this.scheduler?.schedule(reason);
  }

  /** True while the active backend is connected. */
  isConnected(): boolean {
    return this.backend?.controller.getSnapshot().connection.kind === 'connected';
  }

  // ---- Operations of the screens ----

  /** Connects the backend of `kind` unless it is already the active one. */
  async selectProvider(kind: SyncBackendKind): Promise<void> {
    if (this.backend?.kind === kind) return;
    if (this.connectInFlight !== undefined) throw new Error(this.i18n.t('errors.sync.inProgress'));
    await this.connect({ provider: kind });
  }

  /** Connects a cloud for the library; a connect in flight is answered as is. */
  connect(options: ConnectOptions = {}): Promise<boolean> {
    if (this.connectInFlight !== undefined) return this.connectInFlight;
    if (this.busy) return Promise.reject(new Error(this.i18n.t('errors.sync.inProgress')));
    const target = options.provider === undefined ? this.backend : this.service.targets().find((backend) => backend.kind === options.provider);
    if (target === undefined) return Promise.reject(new Error(this.i18n.t('errors.sync.notReady')));
    const run = this.connectTarget(target, options).finally(() => {
      this.connectInFlight = undefined;
      this.emit();
    });
    this.connectInFlight = run;
    this.emit();
    return run;
  }

  // The connect flow: authenticate the cloud account, prepare the library identity for it, import the
  // cloud's library when the library or the cloud changes, and commit identity and import together.
  private async connectTarget(target: MobileSyncBackend, options: ConnectOptions): Promise<boolean> {
    let identityChanged = false;
    let committed = false;
    try {
      if (options.provider !== undefined) await this.runtime.prepareAccountConnection(target.kind);
      const active = this.backend;
      const [before, connected] = await Promise.allSettled([
        this.runtime.getStoredIdentity(),
        (async () => {
          if (active !== undefined) {
            await active.controller.waitForIdle();
            if ((await this.runtime.getStoredIdentity()) != null) await prepareCloudSwitch(active, this.online, false, this.i18n);
          }
          const forceAuthentication = target.kind === 'google-drive'
            && (this.runtime.requireFreshRecoveryAuthentication || (options.importExistingLibrary === true && options.reuseAuthenticatedConnection !== true));
          await target.controller.initialize();
          return this.service.connect(target, { forceAuthentication });
        })(),
      ]);
      if (before.status === 'rejected') throw before.reason;
      if (connected.status === 'rejected') throw connected.reason;
      const identityBefore = before.value ?? null;
      const { accountId } = connected.value;
      options.onAuthenticated?.();
      await (this.backend ?? target).controller.waitForIdle();
      if (((await this.runtime.getStoredIdentity())?.id ?? null) !== (identityBefore?.id ?? null)) throw new Error('session_changed');
      const isSwitch = identityBefore !== null && active !== undefined && target.kind !== active.kind;
      if (options.attachEmptyCloud !== true && identityBefore !== null && await this.runtime.isDriveAccepted(target.kind, accountId)
        && (await target.recovery.readLibraryRecovery()) === undefined) {
        throw new EmptyCloudBindingConfirmationRequired(this.i18n.t('my.emptyCloudConfirmation', { provider: target.displayName }), target.displayName);
      }
      const prepared = await this.runtime.prepareConnection(target.kind, accountId, target.recovery, options.importExistingLibrary === true, options.cancelDeletion);
      identityChanged = prepared.identity.id !== identityBefore?.id;
      if (options.beforeImport !== undefined) {
        const hasLocalContent = identityBefore === null ? false : await target.getContentStore()
          .then((store) => store.getSnapshot({ metadataOnly: true }))
          .then((snapshot) => snapshot.books.length > 0 || snapshot.documents.length > 0);
        await options.beforeImport({ accountId, recovery: target.recovery, hasLocalContent });
      }
      // The library's pictures this device still lacks come from the cloud it now connects, before anything is imported.
      if (identityBefore !== null) {
        const missing = await attachmentsMissingForCloudSwitch(target);
        if (missing.length > 0) await target.downloadAttachments(missing);
      }
      const accepted = await this.runtime.isDriveAccepted(target.kind, accountId);
      if (identityChanged || isSwitch || options.importExistingLibrary === true || !accepted) {
        const snapshot = await target.readDriveSnapshot(options.onImportProgress);
        const mode = identityChanged ? 'keep-all' : 'merge-local';
        if (options.confirmMerge !== undefined && (identityChanged || isSwitch || !accepted)) {
          options.onReadyForEditing?.('import-decision');
          const agreed = await options.confirmMerge({ accountId, displayUid: prepared.identity.displayUid, hasRemoteContent: driveContentCount(snapshot.records) > 0 });
          if (!agreed) throw new CloudMergeCancelledError(this.i18n.t('driveImport.cancelled'));
          options.onAuthenticated?.();
        }
        options.onImportProgress?.({ phase: 'importing' });
        if (this.disposed) throw new Error(this.i18n.t('driveImport.cancelled'));
        const publishSelection = isSwitch;
        await prepared.commit(snapshot, mode, publishSelection);
        committed = true;
        if (!publishSelection) await this.service.select(target.kind);
        this.contentChangedBySync();
      } else {
        await prepared.commit();
        committed = true;
        await this.service.select(target.kind);
      }
      this.activate(target);
      options.onReadyForEditing?.('connected');
      return true;
    } catch (error) {
      if (identityChanged || !isTransientSyncFailure(error)) await this.service.disconnect(target).catch(() => undefined);
      throw error;
    } finally {
      options.onReadyForEditing?.('connected');
      this.mirror((committed ? target : this.backend ?? target).controller.getSnapshot());
    }
  }

  /**
   * Makes the backend of `kind` active and connects it for a library recovery. On success the session
   * stays busy until the answer's `finishRecovery`; on failure it is free again.
   */
  async connectForRecovery(kind: SyncBackendKind): Promise<RecoveryConnection> {
    if (this.busy) throw new Error(this.i18n.t('errors.sync.inProgress'));
    this.setBusy(true);
    try {
      await this.connectInFlight?.catch(() => undefined);
      await this.backend?.controller.waitForIdle();
      const target = await this.service.select(kind);
      this.activate(target);
      if (!target.availability.available) throw new Error(this.i18n.t('errors.sync.unavailable'));
      await target.controller.waitForIdle();
      await target.controller.initialize();
      const { accountId } = await this.service.connect(target, { forceAuthentication: kind === 'google-drive' });
      return this.recoveryConnection(target, accountId);
    } catch (error) {
      this.setBusy(false);
      throw error;
    }
  }

  /** Restores a local backup through the runtime; refused while another operation runs. */
  async restoreBackup(id: string): Promise<void> {
    if (this.busy || this.connectInFlight !== undefined) throw new Error(this.i18n.t('errors.sync.inProgress'));
    this.setBusy(true, true);
    try {
      await this.backend?.controller.waitForIdle();
      await this.runtime.restoreBackup(id);
      this.contentChangedBySync();
    } finally {
      this.setBusy(false, false);
    }
  }

  /**
   * Disconnects the active backend. Attachments are brought home and pending changes flushed first
   * when that can happen; a failure of that preparation does not stop the disconnect.
   */
  async disconnect(): Promise<void> {
    const backend = this.backend;
    if (backend === undefined) throw new Error(this.i18n.t('errors.sync.notReady'));
    if (this.busy || this.connectInFlight !== undefined) throw new Error(this.i18n.t('errors.sync.inProgress'));
    this.setBusy(true, true);
    try {
      await prepareCloudSwitch(backend, this.online, true, this.i18n).catch(() => undefined);
      await this.service.disconnect(backend);
      this.mirror(backend.controller.getSnapshot());
    } finally {
      this.setBusy(false, false);
    }
  }

  /** The manual "Sync now": joins one in flight; otherwise waits for automatic runs and syncs. */
  syncNow(): Promise<SyncSnapshot> {
    if (this.manualSync !== undefined) return this.manualSync;
    const backend = this.backend;
    if (backend === undefined) return Promise.reject(new Error(this.i18n.t('errors.sync.notReady')));
    if (this.busy || this.connectInFlight !== undefined) return Promise.reject(new Error(this.i18n.t('errors.sync.inProgress')));
    if (!this.isConnected()) {
      return Promise.reject(new Error(this.i18n.t('errors.sync.connectFirst', { provider: backend.displayName })));
    }
    this.refreshing = true;
    this.emit();
    const run = async () => {
      await this.scheduledSync?.catch(() => undefined);
      await backend.controller.waitForIdle();
      return this.synchronize(backend, 'manual');
    };
    const manual = run().finally(() => {
      this.manualSync = undefined;
      this.refreshing = false;
      this.emit();
    });
    this.manualSync = manual;
    return manual;
  }

  /** Syncs a connected backend for a screen that wants fresh content; false when that cannot happen now. */
  async refreshConnectedContent(): Promise<boolean> {
    const backend = this.backend;
    if (this.busy || this.connectInFlight !== undefined || backend === undefined || !this.isConnected()) return false;
    await this.synchronize(backend, 'foreground');
    return true;
  }

  /** Asks for remote changes soon, when online and connected. */
  checkRemoteChanges(): void {
    if (this.online && this.isConnected()) this.requestSync('foreground');
  }

  /** The active backend's provider, for reading the library recovery record; it must be connected. */
  async getRecoveryStore(): Promise<NormalizedCloudProvider> {
    const backend = this.backend;
    if (backend === undefined) throw new Error(this.i18n.t('errors.sync.notReady'));
    await backend.controller.initialize();
    if (!this.isConnected()) throw new Error(this.i18n.t('errors.sync.connectFirst', { provider: backend.displayName }));
    return backend.recovery;
  }

  /**
   * Downloads the bytes of the hashes from the connected cloud; answers how many arrived. A library that
   * syncs nowhere answers 0 at once, leaving the hashes missing.
   */
  async downloadAttachments(hashes: readonly string[]): Promise<number> {
    if (this.busy) throw new Error(this.i18n.t('errors.sync.inProgress'));
    const backend = this.backend;
    if (backend === undefined) throw new Error(this.i18n.t('errors.sync.notReady'));
    if (!backend.availability.available || !this.isConnected()) return 0;
    return backend.downloadAttachments(hashes);
  }

  /** The local library backups. */
  listBackups(): Promise<LibraryBackupSummary[]> {
    return this.runtime.listBackups();
  }

  /** Removes staged images no longer needed, when the backend is connected; failures are ignored. */
  async cleanupAttachments(): Promise<void> {
    if (!this.isConnected()) return;
    await this.backend?.cleanupAttachments().catch(() => undefined);
  }

  // ---- Internals ----

  private recoveryConnection(target: MobileSyncBackend, accountId: string): RecoveryConnection {
    const metadata = async () => (await target.getContentStore()).getSnapshot({ metadataOnly: true });
    return {
      accountId,
      recovery: target.recovery,
      finishRecovery: () => {
        this.setBusy(false);
        this.contentChangedBySync();
      },
      getContentSummary: async () => {
        const snapshot = await metadata();
        return { bookCount: snapshot.books.length, attachmentCount: snapshot.attachments.length };
      },
      synchronizeAndCount: async () => {
        assertSuccessfulSync(await target.controller.recover(), target.displayName, this.i18n);
        return (await metadata()).documents.length;
      },
    };
  }

  private synchronize(backend: MobileSyncBackend, trigger: 'manual' | 'foreground'): Promise<SyncSnapshot> {
    return synchronizeLibrary(
      { repository: backend.controller, providerName: backend.displayName, trigger, onContentChanged: () => this.contentChangedBySync() },
      this.i18n,
    );
  }

  // The scheduler's operation for one queued reason.
  private async scheduled(reason: SyncReason): Promise<SyncSnapshot> {
    const backend = this.backend!;
    if (this.busy || this.connectInFlight !== undefined || this.manualSync !== undefined) {
      if (reason === 'manual') throw new Error(this.i18n.t('errors.sync.inProgress'));
      return backend.controller.getSnapshot();
    }
    if (reason !== 'manual' && !this.isConnected()) return backend.controller.getSnapshot();
    const run = this.synchronize(backend, reason === 'manual' ? 'manual' : 'foreground');
    this.scheduledSync = run;
    try {
      return await run;
    } finally {
      if (this.scheduledSync === run) this.scheduledSync = undefined;
    }
  }

  private activate(backend: MobileSyncBackend): void {
    backend.setOnline(this.online);
    if (this.backend === backend && this.stopMirroring !== undefined) return;
    this.stopMirroring?.();
    this.backend = backend;
    this.stopMirroring = backend.controller.subscribe((snapshot) => this.mirror(snapshot));
    this.snapshot = backend.controller.getSnapshot();
    this.replaceScheduler();
    this.emit();
  }

  private replaceScheduler(): void {
    this.scheduler?.dispose();
    this.scheduler = undefined;
    if (this.backend !== undefined && this.automaticSyncEnabled && !this.disposed) {
      this.scheduler = new SyncScheduler((reason) => this.scheduled(reason), this.schedule, (error) => {
        this.showFailure(error instanceof SyncError ? error.code : 'provider-unavailable', error);
      });
    }
    this.schedulerGeneration += 1;
  }

  // An automatic failure shows in the context's status; the controller's own state is unchanged.
  private showFailure(code: string, error: unknown): void {
    this.mirror({ ...this.snapshot, status: { kind: 'failed', code, retryable: true, detail: messageOf(error) }, cause: error });
  }

  private mirror(snapshot: SyncSnapshot): void {
    if (this.disposed) return;
    this.snapshot = snapshot;
    this.emit();
  }

  private contentChangedBySync(): void {
    this.contentRevision += 1;
    this.remoteContentRevision += 1;
    this.emit();
  }

  private setBusy(busy: boolean, refreshing?: boolean): void {
    this.busy = busy;
    if (refreshing !== undefined) this.refreshing = refreshing;
    this.emit();
  }

  private viewState(): SyncViewState {
    const backend = this.backend;
    const providers: SyncProviderSummary[] = this.service
      .targets()
      .filter(({ availability }) => availability.available || availability.reason !== 'unsupported-platform')
      .map(({ kind, icon, displayName, availability, capabilities }) => ({ kind, icon, name: displayName, availability, capabilities }));
    return {
      connection: this.snapshot.connection,
      status: this.snapshot.status,
      cause: this.snapshot.cause,
      ready: backend !== undefined,
      availability: backend?.availability ?? NO_BACKEND_AVAILABILITY,
      providerKind: backend?.kind,
      providerName: backend?.displayName ?? this.i18n.t('errors.sync.cloud'),
      providers,
      refreshingLibrary: this.refreshing,
      contentRevision: this.contentRevision,
      remoteContentRevision: this.remoteContentRevision,
    };
  }

  private emit(): void {
    this.state = this.viewState();
    for (const listener of [...this.listeners]) listener();
  }
}
