import type { NormalizedCloudProvider } from '../normalizeCloudProviderAdapter';
import type { CloudCapabilities, ConnectionStatus } from '../providerContract';
import type { BackendAvailability, SyncBackendKind } from '../registry/backendDescriptor';
import type { LibraryBackupSummary } from '../registry/syncRuntime';
import type { SyncSnapshot, SyncStatus } from '../syncStatus';

/** A backend as the settings screens list it. */
export interface SyncProviderSummary {
  readonly kind: SyncBackendKind;
  readonly icon: SyncBackendKind;
  readonly name: string;
  readonly availability: BackendAvailability;
  readonly capabilities: CloudCapabilities;
}

/** Options of a cloud connection; every one is optional. */
export interface ConnectOptions {
  readonly provider?: SyncBackendKind;
  readonly importExistingLibrary?: boolean;
  readonly reuseAuthenticatedConnection?: boolean;
  readonly attachEmptyCloud?: boolean;
  readonly cancelDeletion?: unknown;
  readonly onAuthenticated?: () => void;
  readonly beforeImport?: (details: { accountId: string; recovery: NormalizedCloudProvider; hasLocalContent: boolean }) => void | Promise<void>;
  readonly confirmMerge?: (details: { accountId: string; displayUid: string; hasRemoteContent: boolean }) => boolean | Promise<boolean>;
  readonly onReadyForEditing?: (phase: 'import-decision' | 'connected') => void;
  readonly onImportProgress?: (progress: unknown) => void;
}

/** A backend connected for a library recovery; the context stays busy until `finishRecovery`. */
export interface RecoveryConnection {
  readonly accountId: string;
  readonly recovery: NormalizedCloudProvider;
  finishRecovery(): void;
  getContentSummary(): Promise<{ bookCount: number; attachmentCount: number }>;
  /** Runs one recovery pass and answers the number of documents afterwards. */
  synchronizeAndCount(): Promise<number>;
}

/** What the context shows of the active backend and the library's revisions. */
export interface SyncViewState {
  readonly connection: ConnectionStatus;
  readonly status: SyncStatus;
  readonly cause?: unknown;
  /** An active backend is known; screens load their queries only then. */
  readonly ready: boolean;
  readonly availability: BackendAvailability;
  readonly providerKind?: SyncBackendKind;
  readonly providerName: string;
  readonly providers: readonly SyncProviderSummary[];
  /** True while a restore, disconnect or manual sync runs. */
  readonly refreshingLibrary: boolean;
  /** Raised by every local write and every content change made by sync. */
  readonly contentRevision: number;
  /** Raised by every content change made by sync. */
  readonly remoteContentRevision: number;
}

/** The sync context every screen of the private application uses. */
export interface SyncContextValue extends SyncViewState {
  selectProvider(kind: SyncBackendKind): Promise<void>;
  connect(options?: ConnectOptions): Promise<boolean>;
  connectForRecovery(kind: SyncBackendKind): Promise<RecoveryConnection>;
  disconnect(): Promise<void>;
  syncNow(): Promise<SyncSnapshot>;
  refreshConnectedContent(): Promise<boolean>;
  checkRemoteChanges(): void;
  getRecoveryStore(): Promise<NormalizedCloudProvider>;
  downloadAttachments(hashes: readonly string[]): Promise<number>;
  listBackups(): Promise<LibraryBackupSummary[]>;
  restoreBackup(id: string): Promise<void>;
}
