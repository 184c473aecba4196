// The page's CloudKit client over the shell command `cloudkit_request`, its error vocabulary and the
// record form that crosses the bridge.
export { CLOUDKIT_ERROR_CODES, CloudKitError, CloudKitErrorCode, cloudKitErrorCode, cloudKitRetryAfterSeconds } from './errors';
export { requestCloudKit } from './request';
export type { CloudKitOperation, InvokeCommand } from './request';
export { retryCloudKitRead } from './retry';
export type { CloudKitRetryEnvironment } from './retry';
export {
  CLOUDKIT_ASSET_LIMIT_BYTES, CLOUDKIT_ASSET_MAX_BASE64, CLOUDKIT_ASSET_PREFIX, encodeBase64, readCloudKitAsset, withCloudKitAsset,
} from './assets';
export { TAVRIN_SYNC_ZONE, assetDownloadUrl, numberField, stringField } from './records';
export type {
  CloudKitAccountStatus, CloudKitFieldInput, CloudKitRecord, CloudKitRecordId, CloudKitRecordRequest, CloudKitScope, CloudKitZone,
  CloudKitZoneChanges,
} from './records';
export { DesktopCloudKitClient, cloudKitClient } from './DesktopCloudKitClient';
export type { CloudKitSubscriptionHandle, DesktopCloudKitClientOptions } from './DesktopCloudKitClient';
