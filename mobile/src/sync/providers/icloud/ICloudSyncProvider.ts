// The iCloud provider: the library's replica in the CloudKit private database of the application's
// container, zone "TavrinSync": one record per entity, one per attachment and one recovery record.
import type { StringStore } from '@/storage';
import { sha256Hex } from '@/storage/randomness';
import {
  type CloudKitRecord, type CloudKitRecordRequest, type DesktopCloudKitClient, TAVRIN_SYNC_ZONE, assetDownloadUrl, cloudKitClient,
  cloudKitErrorCode, numberField, readCloudKitAsset, stringField, withCloudKitAsset,
} from '../../cloudkit';
import { SyncError, assertCompatibleSchema } from '../../errors';
import type {
  AttachmentBlob, CloudProviderAdapter, ConnectionStatus, LibraryRecoveryRecord, PullPage, PushResult, RemoteAncestor, RemoteChange,
  SyncEntity,
} from '../../providerContract';
import { isCloudKitNotFound, mapICloudError } from './icloudErrors';
import {
  ICLOUD_ANCESTORS, ICLOUD_ASSET_VERSION_PREFIX, ICLOUD_SCHEMA_VERSION, envelopeAsset, joinICloudEnvelope, prepareICloudEnvelope,
  readICloudEnvelope,
} from './icloudEnvelope';
import { readLibraryRecoveryRecord, validateLibraryRecovery } from './libraryRecoveryRecord';

/** Record types of the zone. */
export const ICLOUD_RECORD_TYPES = {
  entity: 'TavrinSyncEntity',
  blob: 'TavrinSyncBlob',
  recovery: 'TavrinLibraryRecovery',
} as const;

/** The name of the one library recovery record. */
export const ICLOUD_RECOVERY_RECORD_NAME = 'library-recovery-v1';

/** Prefix of every cursor this provider hands out; a cursor without it counts as none. */
export const ICLOUD_ASSET_CURSOR = 'tavrin-assets-v1:';

/** The default largest attachment and entity asset: 25 MiB. */
export const ICLOUD_MAX_BLOB_BYTES = 26_214_400;

/** Preference key that says whether iCloud sync is switched on for a container ("true" or not). */
export const iCloudEnabledKey = (containerId: string) => `sync.icloud.enabled:${containerId}`;

/** Preference key of a saved database subscription of a container and account. */
export const iCloudSubscriptionKey = (containerId: string, accountId: string) => `sync.icloud.subscription:${containerId}:${accountId}`;

/** The record name of an entity: "entity-" and the SHA-256 of its id. */
export async function entityRecordName(entityId: string): Promise<string> {
  return `entity-${await sha256Hex(entityId)}`;
}

/** The record name of an attachment: "blob-" and its content hash. */
export const blobRecordName = (contentHash: string) => `blob-${contentHash}`;

/** A date as CloudKit stores it: ISO-8601 in UTC without milliseconds. */
export function toCloudKitDateString(iso: string): string {
  const time = Date.parse(iso);
  if (Number.isNaN(time)) throw new SyncError('corrupt-remote-data', 'CloudKit date is not a valid ISO timestamp');
  return new Date(time).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

/** How a provider is built besides its container and preferences. */
export interface ICloudSyncProviderOptions {
  /** The CloudKit client (default: the page's shared one). */
  readonly client?: DesktopCloudKitClient;
  /** The largest attachment or entity asset written or read (default 25 MiB). */
  readonly maxBlobBytes?: number;
  /** Reads an asset's bytes from its download URL (default: the data URL reader). */
  readonly readAssetBytes?: (downloadUrl: string) => Uint8Array | Promise<Uint8Array>;
  /** Waits between account status questions (default: a timer). */
  readonly sleep?: (milliseconds: number) => Promise<void>;
}

// Account states that may pass by themselves: asked again after 1 s and 2 s.
const PASSING_STATES = new Set(['temporarilyUnavailable', 'couldNotDetermine']);
const STATUS_WAITS_MS = [1000, 2000];

const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);
const stripAssetPrefix = (version: string) =>
  version.startsWith(ICLOUD_ASSET_VERSION_PREFIX) ? version.slice(ICLOUD_ASSET_VERSION_PREFIX.length) : version;

// The entity a record's `envelope` carries (a projection for an asset-backed entity), the earlier versions
// it names, and its change tag.
function readRecordEntity(record: CloudKitRecord): { entity: SyncEntity; ancestors: RemoteAncestor[]; changeTag: string } {
  const text = stringField(record, 'envelope');
  const changeTag = record.changeTag;
  if (text === undefined || typeof changeTag !== 'string' || changeTag === '') throw corrupt('iCloud returned incomplete sync data');
  return { ...readICloudEnvelope(text), changeTag };
}

function hasField(record: CloudKitRecord, name: string): boolean {
  const fields: unknown = record.fields;
  return typeof fields === 'object' && fields !== null && name in fields;
}

/**
 * The iCloud implementation of the provider contract. It speaks CloudKit only through the page's CloudKit
 * client (the shell command `cloudkit_request`), guards every write with the record's change tag, keeps
 * entities too large for a record field in an asset, and fails with `SyncError` alone.
 */
export class ICloudSyncProvider implements CloudProviderAdapter {
  private configured = false;
  private readonly client: DesktopCloudKitClient;
  private readonly maxBlobBytes: number;
  private readonly readAssetBytes: (downloadUrl: string) => Uint8Array | Promise<Uint8Array>;
  private readonly sleep: (milliseconds: number) => Promise<void>;

  constructor(
    private readonly containerId: string,
    private readonly preferences: StringStore,
    options: ICloudSyncProviderOptions = {},
  ) {
    this.client = options.client ?? cloudKitClient;
    this.maxBlobBytes = options.maxBlobBytes ?? ICLOUD_MAX_BLOB_BYTES;
    this.readAssetBytes = options.readAssetBytes ?? readCloudKitAsset;
    this.sleep = options.sleep ?? ((milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds)));
  }

  /** True inside the desktop shell on a Mac, where the CloudKit command exists. */
  isAvailable(): boolean {
    return this.client.isNativeModuleAvailable();
  }

  // ---- Account and connection ----

  /** "connected" with the iCloud user while sync is switched on and the account is available. */
  getConnectionStatus(): Promise<ConnectionStatus> {
    return this.mapped(async () => ((await this.isEnabled()) ? this.readConnectedAccount() : { kind: 'disconnected' }));
  }

  /** Switches sync on for an available account, creating the zone first. */
  connect(): Promise<ConnectionStatus> {
    return this.mapped(async () => {
      this.ensureConfigured();
      const status = await this.readConnectedAccount();
      if (status.kind !== 'connected') throw new SyncError('authentication-required', 'Sign in to iCloud in Apple device settings');
      await this.client.createZone(TAVRIN_SYNC_ZONE, 'private');
      await this.preferences.set(iCloudEnabledKey(this.containerId), 'true');
      // The desktop cannot be told of changes; it polls instead.
      await this.ensureRemoteSubscription(status.accountId).catch(() => undefined);
      return status;
    });
  }

  /** Switches sync off on this device; nothing in the cloud changes. */
  disconnect(): Promise<void> {
    return this.mapped(() => this.preferences.set(iCloudEnabledKey(this.containerId), 'false'));
  }

  /** Listens for the cloud's change announcements; on the desktop this fails, as polling takes their place. */
  subscribeToRemoteChanges(listener: () => void): Promise<() => void> {
    return this.mapped(async () => {
      const { accountId } = await this.requireConnected();
      await this.ensureRemoteSubscription(accountId);
      const handle = this.client.addSubscriptionListener(listener);
      return () => handle.remove();
    });
  }

  // ---- Entities ----

  /**
   * One page of the zone's change feed after the cursor's change token (a cursor of another provider
   * counts as none); an expired token starts over once from the beginning of the zone's history.
   */
  pull(cursor?: string): Promise<PullPage> {
    return this.mapped(async () => {
      await this.requireConnected();
      const token = cursor?.startsWith(ICLOUD_ASSET_CURSOR) && cursor.length > ICLOUD_ASSET_CURSOR.length
        ? cursor.slice(ICLOUD_ASSET_CURSOR.length)
        : null;
      if (this.client.getZoneChangeToken(TAVRIN_SYNC_ZONE, 'private') !== token) this.client.setZoneChangeToken(TAVRIN_SYNC_ZONE, 'private', token);
      let page;
      try {
        page = await this.client.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE], 'private');
      } catch (error) {
        if (cloudKitErrorCode(error) !== 'TOKEN_EXPIRED') throw error;
        this.client.setZoneChangeToken(TAVRIN_SYNC_ZONE, 'private', null);
        page = await this.client.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE], 'private');
      }
      const changes: RemoteChange[] = [];
      for (const record of page.changedRecords) {
        if (record.recordType === ICLOUD_RECORD_TYPES.entity) changes.push(await this.readEntity(record, false));
      }
      return {
        changes,
        ...(page.syncToken !== '' ? { nextCursor: ICLOUD_ASSET_CURSOR + page.syncToken } : {}),
        ...(page.moreComing ? { hasMore: true } : {}),
      };
    });
  }

  /** The current version of one entity, or nothing when the zone holds no record of it. */
  readCurrent(entityId: string): Promise<RemoteChange | undefined> {
    return this.mapped(async () => {
      await this.requireConnected();
      const record = await this.fetchIfPresent(ICLOUD_RECORD_TYPES.entity, await entityRecordName(entityId));
      return record === undefined ? undefined : this.readEntity(record, false);
    });
  }

  /**
   * Stores a version of an entity over the expected provider version (none: only when no record exists).
   * A record already holding the entity's change id is answered without writing.
   */
  push(entity: SyncEntity, expectedProviderVersion?: string): Promise<PushResult> {
    return this.mapped(async () => {
      await this.requireConnected();
      assertCompatibleSchema(entity, ICLOUD_SCHEMA_VERSION);
      const recordName = await entityRecordName(entity.entityId);
      const stored = await this.fetchIfPresent(ICLOUD_RECORD_TYPES.entity, recordName);
      let storedAsAsset = false;
      let ancestors: RemoteAncestor[] = [];
      if (stored !== undefined) {
        const current = readRecordEntity(stored);
        storedAsAsset = envelopeAsset(current.entity) !== undefined;
        const storedVersion = (storedAsAsset ? ICLOUD_ASSET_VERSION_PREFIX : '') + current.changeTag;
        if (current.entity.changeId === entity.changeId) return { changeId: entity.changeId, providerVersion: storedVersion };
        if (expectedProviderVersion === undefined || stripAssetPrefix(expectedProviderVersion) !== current.changeTag) {
          throw new SyncError('conflict', 'iCloud data changed concurrently');
        }
        // The version written over, and what it was written over, travel with the record.
        ancestors = [
          { changeId: current.entity.changeId, contentHash: current.entity.contentHash, providerVersion: storedVersion },
          ...current.ancestors,
        ].slice(0, ICLOUD_ANCESTORS);
      } else if (expectedProviderVersion !== undefined) {
        throw new SyncError('conflict', 'The expected iCloud record no longer exists');
      }
      // An entity that once moved into an asset stays in one.
      const prepared = await prepareICloudEnvelope(entity, storedAsAsset, undefined, ancestors);
      if (prepared.asset !== undefined && prepared.asset.length > this.maxBlobBytes) {
        throw new SyncError('object-too-large', 'The iCloud envelope asset exceeds the upload limit');
      }
      const record = (fields: CloudKitRecordRequest['fields']): CloudKitRecordRequest => ({
        recordType: ICLOUD_RECORD_TYPES.entity,
        recordName,
        zoneName: TAVRIN_SYNC_ZONE,
        ...(typeof stored?.changeTag === 'string' ? { changeTag: stored.changeTag } : {}),
        fields,
      });
      const fields = {
        envelope: { type: 'string', value: prepared.envelope },
        updatedAt: { type: 'date', value: toCloudKitDateString(entity.updatedAt) },
      } as const;
      const asset = prepared.asset;
      const saved = asset === undefined
        ? await this.client.saveRecords([record(fields)], 'private')
        : await withCloudKitAsset(asset, (payloadAsset) => this.client.saveRecords([record({ ...fields, payloadAsset })], 'private'));
      const first = saved[0];
      if (first === undefined || typeof first.changeTag !== 'string') {
        throw new SyncError('provider-unavailable', 'iCloud did not return the saved record');
      }
      return { changeId: entity.changeId, providerVersion: (asset !== undefined ? ICLOUD_ASSET_VERSION_PREFIX : '') + first.changeTag };
    });
  }

  // ---- Attachments ----

  /** Uploads attachment bytes once per content hash, after checking their size and hash. */
  pushBlob(blob: AttachmentBlob): Promise<void> {
    return this.mapped(async () => {
      await this.requireConnected();
      if (blob.byteSize !== blob.bytes.length || blob.byteSize > this.maxBlobBytes) {
        throw new SyncError('object-too-large', 'The attachment exceeds the configured upload limit');
      }
      if ((await sha256Hex(blob.bytes)) !== blob.contentHash) {
        throw new SyncError('corrupt-remote-data', 'Attachment content hash does not match its bytes');
      }
      const recordName = blobRecordName(blob.contentHash);
      // Attachments are content-addressed: a stored one is the same bytes.
      if ((await this.fetchIfPresent(ICLOUD_RECORD_TYPES.blob, recordName)) !== undefined) return;
      await withCloudKitAsset(blob.bytes, (content) => this.client.saveRecords([{
        recordType: ICLOUD_RECORD_TYPES.blob,
        recordName,
        zoneName: TAVRIN_SYNC_ZONE,
        fields: {
          contentHash: { type: 'string', value: blob.contentHash },
          mimeType: { type: 'string', value: blob.mimeType },
          byteSize: { type: 'number', value: blob.byteSize },
          content,
        },
      }], 'private'));
    });
  }

  /** The attachment bytes of a hash, checked against it; nothing when none are stored. */
  pullBlob(contentHash: string): Promise<AttachmentBlob | undefined> {
    return this.mapped(async () => {
      await this.requireConnected();
      const record = await this.fetchIfPresent(ICLOUD_RECORD_TYPES.blob, blobRecordName(contentHash));
      if (record === undefined) return undefined;
      const mimeType = stringField(record, 'mimeType');
      const byteSize = numberField(record, 'byteSize');
      const url = assetDownloadUrl(record, 'content');
      if (mimeType === undefined || byteSize === undefined || byteSize > this.maxBlobBytes || url === undefined) {
        throw corrupt('iCloud returned invalid attachment metadata');
      }
      const bytes = await this.readAssetBytes(url);
      if (bytes.length !== byteSize || (await sha256Hex(bytes)) !== contentHash) {
        throw corrupt('Downloaded attachment failed integrity validation');
      }
      return { contentHash, mimeType, byteSize: bytes.length, bytes };
    });
  }

  /** Deletes the attachment record of a hash; one already gone is fine. */
  deleteBlob(contentHash: string): Promise<void> {
    return this.mapped(async () => {
      await this.requireConnected();
      try {
        await this.client.deleteRecords([{ recordName: blobRecordName(contentHash), zoneName: TAVRIN_SYNC_ZONE }], 'private');
      } catch (error) {
        if (!isCloudKitNotFound(error)) throw error;
      }
    });
  }

  // ---- Library recovery ----

  /** The library recovery record, validated; nothing when there is none. */
  readLibraryRecovery(): Promise<LibraryRecoveryRecord | undefined> {
    return this.mapped(async () => {
      await this.requireConnected();
      const record = await this.fetchIfPresent(ICLOUD_RECORD_TYPES.recovery, ICLOUD_RECOVERY_RECORD_NAME);
      return record === undefined ? undefined : readLibraryRecoveryRecord(record);
    });
  }

  /** Stores the recovery record as the only current copy, over the stored one's change tag. */
  writeLibraryRecovery(recovery: LibraryRecoveryRecord): Promise<void> {
    return this.mapped(async () => {
      await this.requireConnected();
      const valid = validateLibraryRecovery(recovery);
      const stored = await this.fetchIfPresent(ICLOUD_RECORD_TYPES.recovery, ICLOUD_RECOVERY_RECORD_NAME);
      await this.client.saveRecords([{
        recordType: ICLOUD_RECORD_TYPES.recovery,
        recordName: ICLOUD_RECOVERY_RECORD_NAME,
        zoneName: TAVRIN_SYNC_ZONE,
        ...(typeof stored?.changeTag === 'string' ? { changeTag: stored.changeTag } : {}),
        fields: {
          envelope: { type: 'string', value: JSON.stringify(valid) },
          updatedAt: { type: 'date', value: toCloudKitDateString(new Date().toISOString()) },
        },
      }], 'private');
    });
  }

  // ---- Internals ----

  private async mapped<T>(operation: () => Promise<T>): Promise<T> {
    try {
      return await operation();
    } catch (error) {
      throw mapICloudError(error);
    }
  }

  private ensureConfigured(): void {
    if (!this.client.isNativeModuleAvailable()) throw new SyncError('provider-unavailable', 'This build does not include iCloud support');
    if (this.configured) return;
    this.client.configure(this.containerId);
    this.configured = true;
  }

  private async isEnabled(): Promise<boolean> {
    return (await this.preferences.get(iCloudEnabledKey(this.containerId))) === 'true';
  }

  // The account's status, asked up to three times while it says it may pass by itself.
  private async readConnectedAccount(): Promise<ConnectionStatus> {
    this.ensureConfigured();
    let status: string = await this.client.getAccountStatus();
    for (const wait of STATUS_WAITS_MS) {
      if (!PASSING_STATES.has(status)) break;
      await this.sleep(wait);
      status = await this.client.getAccountStatus();
    }
    if (PASSING_STATES.has(status)) throw new SyncError('provider-unavailable', `iCloud account status: ${status}`);
    if (status !== 'available') return { kind: 'action-required', reason: 'authentication-required' };
    return { kind: 'connected', accountId: await this.client.fetchUserRecordID() };
  }

  private async requireConnected(): Promise<{ kind: 'connected'; accountId: string }> {
    const status = await this.getConnectionStatus();
    if (status.kind !== 'connected') throw new SyncError('authentication-required', 'Connect iCloud before synchronizing');
    return status;
  }

  private async ensureRemoteSubscription(accountId: string): Promise<void> {
    const key = iCloudSubscriptionKey(this.containerId, accountId);
    if ((await this.preferences.get(key)) !== null) return;
    const subscriptionId = await this.client.saveDatabaseSubscription('private');
    await this.preferences.set(key, subscriptionId);
  }

  // A record with its assets, or undefined when the server has none of that name.
  private async fetchIfPresent(recordType: string, recordName: string): Promise<CloudKitRecord | undefined> {
    try {
      return await this.client.fetchRecord(recordType, recordName, TAVRIN_SYNC_ZONE, 'private');
    } catch (error) {
      if (isCloudKitNotFound(error)) return undefined;
      throw error;
    }
  }

  // The remote change a record carries; an asset-backed entity is read whole from its asset, fetching the
  // record again with its assets when it came from the change feed (which never carries them).
  private async readEntity(record: CloudKitRecord, refetched: boolean): Promise<RemoteChange> {
    const { entity, ancestors, changeTag } = readRecordEntity(record);
    const metadata = envelopeAsset(entity);
    const lineage = ancestors.length > 0 ? { ancestors } : {};
    if (metadata === undefined) return { entity, providerVersion: changeTag, ...lineage };
    if (metadata.bytes > this.maxBlobBytes) throw new SyncError('object-too-large', 'The iCloud envelope asset exceeds the read limit');
    const url = assetDownloadUrl(record, 'payloadAsset');
    if (url === undefined) {
      if (refetched) throw corrupt('The iCloud envelope asset URL is invalid');
      const fresh = await this.client.fetchRecord(ICLOUD_RECORD_TYPES.entity, record.recordName, TAVRIN_SYNC_ZONE, 'private');
      if (!hasField(fresh, 'payloadAsset')) throw corrupt('The iCloud envelope asset is missing');
      return this.readEntity(fresh, true);
    }
    const full = await joinICloudEnvelope(entity, metadata, await this.readAssetBytes(url));
    return { entity: full, providerVersion: ICLOUD_ASSET_VERSION_PREFIX + changeTag, ...lineage };
  }
}
