// The iCloud sync provider over the page's CloudKit client.
export {
  ICLOUD_ASSET_CURSOR, ICLOUD_MAX_BLOB_BYTES, ICLOUD_RECORD_TYPES, ICLOUD_RECOVERY_RECORD_NAME, ICloudSyncProvider, blobRecordName,
  entityRecordName, iCloudEnabledKey, iCloudSubscriptionKey, toCloudKitDateString,
} from './ICloudSyncProvider';
export type { ICloudSyncProviderOptions } from './ICloudSyncProvider';
export {
  ICLOUD_ASSET_VERSION_PREFIX, ICLOUD_INLINE_BYTES, ICLOUD_SCHEMA_VERSION, envelopeAsset, joinICloudEnvelope, prepareICloudEnvelope,
  validateICloudEntity,
} from './icloudEnvelope';
export type { EnvelopeAsset, PreparedEnvelope } from './icloudEnvelope';
export { isCloudKitNotFound, mapICloudError } from './icloudErrors';
export { LIBRARY_RECOVERY_VERSION, isLibraryRecoveryRecord, readLibraryRecoveryRecord, validateLibraryRecovery } from './libraryRecoveryRecord';
