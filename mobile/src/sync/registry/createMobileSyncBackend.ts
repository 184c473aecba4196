// Assembling one backend from its provider adapter: the wrapped provider, its controller, and the content
// and attachment helpers of the current library replica.
import { type DatabaseHandle, getSyncDatabase, libraryReplicaKey } from '@/database';
import { getStoredIdentity } from '@/identity';
import { captureOperationalFailure } from '@/monitoring';
import { type StringStore, createUuid } from '@/storage';
import { MobileSyncController, type RemoteWriteLease } from '../MobileSyncController';
import { type NormalizedCloudProvider, normalizeCloudProviderAdapter } from '../normalizeCloudProviderAdapter';
import type { CloudProviderAdapter } from '../providerContract';
import type { DriveSnapshot } from '../import/importDriveSnapshot';
import { type ImportProgress, readDriveSnapshot } from '../import/readDriveSnapshot';
import type { ConflictIdSource } from '../reconcile';
import { type SqliteLocalSyncStore, createSqliteLocalSyncStore } from '../store';
import type { SyncBackendDescriptor } from './backendDescriptor';
import { cleanupAttachments, isAttachmentReferencedElsewhere } from './cleanupAttachments';
import { downloadAttachments } from './downloadAttachments';
import type { SyncContentStore } from './syncContentStore';

/** Checks that the connected cloud account belongs to this library; fails otherwise. */
export type LibraryBindingValidator = (accountId: string) => Promise<void>;

/** The preference that keeps this installation's device id. */
export const DEVICE_ID_PREFERENCE = 'sync.device-id';

/** An assembled backend: its descriptor, controller, recovery access, cloud snapshot and attachment helpers. */
export interface MobileSyncBackend<Store extends SyncContentStore = SyncContentStore> extends SyncBackendDescriptor {
  readonly controller: MobileSyncController;
  /** The wrapped provider, through which library recovery reads and writes its record. */
  readonly recovery: NormalizedCloudProvider;
  /** Reads the cloud's whole library (records and the pictures they name) once no pass runs; see `readDriveSnapshot`. */
  readDriveSnapshot(onProgress?: (progress: ImportProgress) => void): Promise<DriveSnapshot>;
  /** Renews the provider's session where it can, then reads the connection again. */
  refreshAuthentication(): Promise<void>;
  /** Tells the backend whether the network is online. */
  setOnline(online: boolean): void;
  /** The content store of the current library replica on this device. */
  getContentStore(): Promise<Store>;
  /** Downloads the bytes of the given image hashes; answers how many were stored. */
  downloadAttachments(hashes: readonly string[]): Promise<number>;
  /** Removes staged images no longer needed (see `cleanupAttachments`); answers how many. */
  cleanupAttachments(time?: number): Promise<number>;
  /** Discards an image nothing refers to, then cleans up. */
  discardAttachment(contentHash: string): Promise<void>;
  /** Listens for the cloud's change announcements, where the provider can (see the provider contract). */
  subscribeToRemoteChanges?(listener: () => void): Promise<() => void>;
}

/** Where a backend finds the library, its stores and its failure reporting. */
export interface SyncBackendEnvironment<Store extends SyncContentStore = SyncContentStore> {
  readonly getStoredIdentity: () => Promise<{ readonly id: string } | null | undefined>;
  readonly openSyncStore: (replicaKey: string) => Promise<SqliteLocalSyncStore>;
  /** The content store of a replica written as a device; the application's factory keeps one. */
  readonly createContentStore: (replicaKey: string, deviceId: string) => Promise<Store>;
  readonly openDatabase: () => Promise<DatabaseHandle>;
  readonly reportFailure: (area: string, operation: string, cause: unknown) => void;
}

/** The application's identity, stores and reporting around the given content store factory. */
export function applicationSyncEnvironment<Store extends SyncContentStore>(
  createContentStore: (replicaKey: string, deviceId: string) => Promise<Store>,
): SyncBackendEnvironment<Store> {
  return {
    getStoredIdentity,
    openSyncStore: createSqliteLocalSyncStore,
    createContentStore,
    openDatabase: getSyncDatabase,
    reportFailure: captureOperationalFailure,
  };
}

// One reader per preference storage, shared by every backend over it.
const deviceIdReaders = new WeakMap<StringStore, () => Promise<string>>();

// The installation's device id, made and stored on first use; racing first calls share one read, so
// they cannot store two different ids.
function deviceIdOf(preferences: StringStore): () => Promise<string> {
  const known = deviceIdReaders.get(preferences);
  if (known !== undefined) return known;
  let reading: Promise<string> | null = null;
  const read = async () => {
    const stored = await preferences.get(DEVICE_ID_PREFERENCE);
    if (stored) return stored;
    const created = createUuid();
    await preferences.set(DEVICE_ID_PREFERENCE, created);
    return created;
  };
  const reader = () => {
    reading ??= read().finally(() => {
      reading = null;
    });
    return reading;
  };
  deviceIdReaders.set(preferences, reader);
  return reader;
}

/** The parts of one backend before assembly. */
export interface SyncBackendParts {
  readonly descriptor: SyncBackendDescriptor;
  readonly adapter: CloudProviderAdapter;
  readonly preferences: StringStore;
  readonly ids: ConflictIdSource;
  readonly bindingValidator?: LibraryBindingValidator;
  readonly writeCoordinator?: RemoteWriteLease;
}

/**
 * Builds a backend. Its stores belong to the stored library identity (the account id the controller
 * passes does not choose them); without an identity they fail with "A local library identity is required
 * before opening content". Failed passes are reported as operational failures of "sync"/"synchronize".
 */
export function createMobileSyncBackend<Store extends SyncContentStore>(
  parts: SyncBackendParts,
  environment: SyncBackendEnvironment<Store>,
): MobileSyncBackend<Store> {
  const { descriptor, preferences, ids, bindingValidator, writeCoordinator } = parts;
  const provider = normalizeCloudProviderAdapter(parts.adapter);
  let online = true;

  const replicaKey = async () => {
    const identity = await environment.getStoredIdentity();
    if (!identity) throw new Error('A local library identity is required before opening content');
    return libraryReplicaKey(identity.id);
  };
  const syncStore = async () => environment.openSyncStore(await replicaKey());
  const deviceId = deviceIdOf(preferences);
  const getContentStore = async () => {
    const key = await replicaKey();
    return environment.createContentStore(key, await deviceId());
  };

  const controller = new MobileSyncController({
    provider,
    localForAccount: syncStore,
    blobs: { provider, localForAccount: syncStore, pullMissing: false },
    ids,
    isOnline: () => online,
    withRemoteWriteLease: writeCoordinator,
    validateConnection: bindingValidator === undefined ? undefined : (connection) => bindingValidator(connection.accountId),
  });
  controller.subscribe((snapshot) => {
    if (snapshot.status.kind === 'failed') {
      environment.reportFailure('sync', 'synchronize', snapshot.cause ?? { code: snapshot.status.code });
    }
  });

  const cleanup = (time?: number) =>
    cleanupAttachments({
      contentStore: getContentStore,
      isReferencedElsewhere: async (hash) => isAttachmentReferencedElsewhere(await environment.openDatabase(), hash),
      provider,
      withRemoteWriteLease: writeCoordinator,
    }, time);

  const backend: MobileSyncBackend<Store> = {
    ...descriptor,
    controller,
    recovery: provider,
    readDriveSnapshot: (onProgress) => readDriveSnapshot(provider, () => controller.waitForIdle(), onProgress),
    async refreshAuthentication() {
      await provider.refreshAuthentication?.();
      await controller.initialize();
    },
    setOnline(value) {
      online = value;
    },
    getContentStore,
    downloadAttachments: (hashes) =>
      downloadAttachments({ displayName: descriptor.displayName, provider, contentStore: getContentStore, syncStore }, hashes),
    cleanupAttachments: cleanup,
    async discardAttachment(contentHash) {
      await (await getContentStore()).discardUnreferencedAttachment(contentHash);
      await cleanup();
    },
  };
  const subscribe = provider.subscribeToRemoteChanges;
  return subscribe === undefined ? backend : { ...backend, subscribeToRemoteChanges: subscribe };
}
