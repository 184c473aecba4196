// The Google Drive sync provider over the Drive API and its authorization through the backend.
export {
  DRIVE_MAX_BLOB_BYTES, DRIVE_MAX_ENTITY_BYTES, GoogleDriveSyncProvider, plainPutUploader,
} from './GoogleDriveSyncProvider';
export type { DriveBinaryUploader, GoogleDriveSyncProviderOptions } from './GoogleDriveSyncProvider';
export { DRIVE_REQUEST_TIMEOUT_MS, DriveTransport, GOOGLE_API_ORIGIN } from './driveTransport';
export type { GoogleDriveAuthorization } from './driveTransport';
export { mapDriveError } from './driveErrors';
export {
  DESKTOP_SESSION_KEY, GOOGLE_DRIVE_APPDATA_SCOPE, GOOGLE_RECOVERY_TICKET_KEY, GoogleDriveDesktopAuthAdapter, StoredDriveAuthorization,
  TOKEN_EXPIRY_MARGIN_MS,
  googleTokenRefreshError, validateGoogleAccess,
} from './googleDriveAuth';
export type { GoogleDriveAuthEnvironment, GoogleDriveConnection, StoredDriveEnvironment, StoredDriveSession } from './googleDriveAuth';
export {
  GOOGLE_IDENTITY_SCRIPT, GOOGLE_TOKEN_REFRESH_LOCK, GoogleDriveWebAuthAdapter, WEB_SESSION_KEY, loadGoogleIdentityServices,
} from './googleDriveWebAuth';
export type { GoogleDriveWebAuthEnvironment, GoogleIdentityServices } from './googleDriveWebAuth';
