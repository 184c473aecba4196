// The one interface through which the sync engine reaches any cloud, and the records that cross it.
import type {
  AttachmentBlob, ConflictResolution, RemoteSyncChange, StoredSyncRecord, SyncEntity, SyncExpectation,
} from './store/syncEntity';

export type { AttachmentBlob, RemoteAncestor, StoredSyncRecord, SyncEntity } from './store/syncEntity';
/** True when the entity is a tombstone (`deletedAt` present). */
export { isDeletedEntity as isDeleted } from './store/syncEntity';

/** One stored version of an entity in a cloud, with the provider's opaque identifier of that version. */
export type RemoteChange = RemoteSyncChange;

/** Whether a provider has a usable session, and for which account. */
export type ConnectionStatus =
  | { readonly kind: 'connected'; readonly accountId: string }
  | { readonly kind: 'disconnected' }
  | { readonly kind: 'action-required'; readonly reason: string };

/** One page of remote changes, in the provider's order, with where to continue. */
export interface PullPage {
  readonly changes: readonly RemoteChange[];
  readonly nextCursor?: string;
  /** Absent means false. */
  readonly hasMore?: boolean;
}

/** What a push stored: the change id of the pushed entity and the provider version now holding it. */
export interface PushResult {
  readonly changeId: string;
  readonly providerVersion: string;
}

/** Descriptive flags handed to the settings screens with each provider; no sync decision reads them. */
export interface CloudCapabilities {
  readonly documents: boolean;
  readonly attachments: boolean;
  readonly recovery: boolean;
  readonly authenticationRefresh: boolean;
}

/** Every capability. */
export const FULL_CLOUD_CAPABILITIES: CloudCapabilities = Object.freeze({
  documents: true,
  attachments: true,
  recovery: true,
  authenticationRefresh: true,
});

/** No capability: the set of an unavailable provider. */
export const NO_CLOUD_CAPABILITIES: CloudCapabilities = Object.freeze({
  documents: false,
  attachments: false,
  recovery: false,
  authenticationRefresh: false,
});

/** The library recovery record a provider keeps one current copy of; validated by the recovery service. */
export type LibraryRecoveryRecord = Readonly<Record<string, unknown>>;

/**
 * A cloud as the engine sees it. Every operation is asynchronous; behind `normalizeCloudProviderAdapter`
 * every failure is a `SyncError`.
 */
export interface CloudProviderAdapter {
  /** The stored session's status, without user interaction; an unusable session is "action-required". */
  getConnectionStatus(): Promise<ConnectionStatus>;
  /** Interactive sign-in and consent, then the status. */
  connect(): Promise<ConnectionStatus>;
  /** Forgets the session on this device. */
  disconnect(): Promise<void>;
  /** Without a cursor every current version plus a cursor; with one, the versions written since. */
  pull(cursor?: string): Promise<PullPage>;
  /** Stores a version, idempotent by change id; "conflict" when the expected version is no longer current. */
  push(entity: SyncEntity, expectedProviderVersion?: string): Promise<PushResult>;
  /** The newest stored version of one entity, if any. */
  readCurrent?(entityId: string): Promise<RemoteChange | undefined>;
  /** Stores attachment bytes once per content hash. */
  pushBlob(blob: AttachmentBlob): Promise<void>;
  /** The attachment bytes of a hash, checked against it, or nothing. */
  pullBlob(contentHash: string): Promise<AttachmentBlob | undefined>;
  /** Removes every stored copy of a hash. */
  deleteBlob(contentHash: string): Promise<void>;
  /** The current library recovery record, validated, or nothing. */
  readLibraryRecovery(): Promise<LibraryRecoveryRecord | undefined>;
  /** Stores the record as the only current copy. */
  writeLibraryRecovery(record: LibraryRecoveryRecord): Promise<void>;
  /** Renews the session's access token. */
  refreshAuthentication?(): Promise<void>;
  /**
   * Calls the listener whenever the cloud announces a change; answers the operation that ends the
   * subscription. A cloud that cannot announce changes fails, and is polled instead.
   */
  subscribeToRemoteChanges?(listener: () => void): Promise<() => void>;
  /** How many pushes one pass may run at once, 1 to 16 (default 1). */
  readonly uploadConcurrency?: number;
  /** The canonical form of a stored version identifier. */
  normalizeProviderVersion?(providerVersion: string): string;
}

/** The provider operations the sync pass calls. */
export type SyncPassProvider = Pick<CloudProviderAdapter, 'pull' | 'push' | 'readCurrent' | 'uploadConcurrency' | 'normalizeProviderVersion'>;

/** The provider operations the attachment phases call. */
export type BlobProvider = Pick<CloudProviderAdapter, 'pushBlob' | 'pullBlob'>;

/** The local sync store operations the sync pass calls (the sync record store offers all of them). */
export interface SyncPassStore {
  getCursor(): Promise<string | undefined>;
  setCursor(cursor: string): Promise<void>;
  get(entityId: string): Promise<StoredSyncRecord | undefined>;
  listPending(limit: number): Promise<StoredSyncRecord[]>;
  applyRemote(change: RemoteChange, expectation?: SyncExpectation): Promise<void>;
  acknowledge(changeId: string, providerVersion: string, entityId?: string): Promise<void>;
  resolveConflict(resolution: ConflictResolution): Promise<void>;
  finalizePull?(): Promise<boolean>;
  /** Makes a pending change go over `providerVersion` when it is still the stored change `changeId`. */
  rebasePending?(entityId: string, changeId: string, providerVersion: string): Promise<void>;
}

/** The attachment-bytes side of the local sync store. */
export interface BlobStore {
  listPendingBlobs(limit: number): Promise<AttachmentBlob[]>;
  acknowledgeBlob(contentHash: string): Promise<void>;
  listMissingBlobHashes(limit: number): Promise<string[]>;
  applyRemoteBlob(blob: AttachmentBlob): Promise<void>;
}
