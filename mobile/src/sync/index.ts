// The sync engine: provider contract, reconciliation, the sync pass, scheduler, controller, backends,
// write lease and the sync context of the screens. The local sync record store is in ./store.
export { SYNC_ERROR_CODES, SyncError, assertCompatibleSchema } from './errors';
export type { SyncErrorCode } from './errors';
export { FULL_CLOUD_CAPABILITIES, NO_CLOUD_CAPABILITIES, isDeleted } from './providerContract';
export type {
  BlobProvider, BlobStore, CloudCapabilities, CloudProviderAdapter, ConnectionStatus, LibraryRecoveryRecord, PullPage, PushResult,
  RemoteChange, SyncPassProvider, SyncPassStore,
} from './providerContract';
export { normalizeCloudProviderAdapter, normalizeCloudProviderError } from './normalizeCloudProviderAdapter';
export type { NormalizedCloudProvider } from './normalizeCloudProviderAdapter';
export { mapConcurrently } from './mapConcurrently';
export { conflictIdSource, rebaseOnAcknowledgedChain, reconcile, remoteHeads } from './reconcile';
export type { ConflictIdSource, ReconcileDecision } from './reconcile';
export { DEFAULT_SYNC_BATCH_SIZE, createSyncOnce } from './syncOnce';
export type { BlobSync, SyncMode, SyncOnceOptions, SyncOnceResult } from './syncOnce';
export { downloadBlobsOnDemand } from './downloadBlobsOnDemand';
export { APP_SYNC_SCHEDULE, REMOTE_POLL_INTERVAL_MS, SyncScheduler, SyncTimeoutError } from './SyncScheduler';
export type { SyncReason, SyncScheduleConfig } from './SyncScheduler';
export { INITIAL_SYNC_SNAPSHOT, assertSuccessfulSync } from './syncStatus';
export type { SyncSnapshot, SyncStatus } from './syncStatus';
export { MobileSyncController } from './MobileSyncController';
export type { RemoteWriteLease, SyncControllerDependencies, SyncTrigger } from './MobileSyncController';
export { synchronizeLibrary } from './synchronizeLibrary';
export { DocumentWriteLeaseController } from './lease/DocumentWriteLeaseController';
export { HttpDocumentWriteLeaseGateway, documentWriteLeaseGateway } from './lease/HttpDocumentWriteLeaseGateway';
export type { DocumentWriteLeaseGateway } from './lease/HttpDocumentWriteLeaseGateway';
export { createDocumentWriteCoordinator } from './lease/createDocumentWriteCoordinator';
export type { SyncBackendDescriptor, SyncBackendKind } from './registry/backendDescriptor';
export { CloudSyncService, connectionFailureMessage } from './registry/CloudSyncService';
export { createMobileSyncBackend } from './registry/createMobileSyncBackend';
export type { MobileSyncBackend } from './registry/createMobileSyncBackend';
export type { SyncContentStore } from './registry/syncContentStore';
export { MobileSyncBackendRegistry, createSyncBackendCatalog } from './registry/MobileSyncBackendRegistry';
export { durableCloudSelection, publishCloudSelection } from './registry/durableCloudSelection';
export { initializeStoredLibraryBackend } from './registry/initializeStoredLibraryBackend';
export { createApplicationSyncRegistry } from './registry/syncBackendRegistry';
export { syncRuntime } from './registry/syncRuntime';
export type { SyncRuntime } from './registry/syncRuntime';
export { SyncProvider, useSync } from './context/SyncProvider';
export type { ConnectOptions, RecoveryConnection, SyncContextValue, SyncProviderSummary } from './context/syncContextTypes';
export { loadConnectedBook, useConnectedBook } from './context/useConnectedBook';
