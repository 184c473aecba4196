export { acceptOnly, isDriveAccepted } from './acceptedDrives';
export { commitLibraryImport } from './commitLibraryImport';
export { importDriveSnapshot } from './importDriveSnapshot';
export type { DriveSnapshot, ImportMode } from './importDriveSnapshot';
export { KEPT_BACKUPS_PER_LIBRARY, restoreLibraryBackup } from './libraryBackups';
export { driveContentCount, mergeLibraryLocally, sameLibraryEntity, uniqueImportedTitle } from './mergeLibrary';
export { readDriveSnapshot } from './readDriveSnapshot';
export type { ImportProgress } from './readDriveSnapshot';
