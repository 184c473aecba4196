// The library recovery record as the iCloud provider keeps it: the record's JSON text in `envelope`.
import { isRecord } from '@/records/checks';
import { type CloudKitRecord, stringField } from '../../cloudkit';
import { SyncError } from '../../errors';
import type { LibraryRecoveryRecord } from '../../providerContract';

/** The version of the recovery record this provider stores and accepts. */
export const LIBRARY_RECOVERY_VERSION = 1;

const INVALID_RECORD = 'iCloud returned an invalid Tavrin library recovery record';
const INVALID_JSON = 'iCloud returned invalid Tavrin library recovery JSON';

/**
 * True for a recovery record of `provider`: version 1, string `userId`, `libraryId` and `createdAt`, an
 * eight-digit `displayUid` not starting with 0 and a `recoverySecret` of at least 43 characters.
 */
export function isLibraryRecoveryRecord(value: unknown, provider: 'icloud' | 'google-drive'): value is LibraryRecoveryRecord {
  return isRecord(value) &&
    value.version === LIBRARY_RECOVERY_VERSION &&
    typeof value.userId === 'string' &&
    typeof value.displayUid === 'string' && /^[1-9][0-9]{7}$/.test(value.displayUid) &&
    typeof value.libraryId === 'string' &&
    value.provider === provider &&
    typeof value.recoverySecret === 'string' && value.recoverySecret.length >= 43 &&
    typeof value.createdAt === 'string';
}

/** Checks an iCloud recovery record value (`isLibraryRecoveryRecord` with provider "icloud"). */
export function validateLibraryRecovery(value: unknown): LibraryRecoveryRecord {
  if (!isLibraryRecoveryRecord(value, 'icloud')) throw new SyncError('corrupt-remote-data', INVALID_RECORD);
  return value;
}

/** The recovery record a CloudKit record carries, checked as `validateLibraryRecovery` does. */
export function readLibraryRecoveryRecord(record: CloudKitRecord): LibraryRecoveryRecord {
  const text = stringField(record, 'envelope');
  if (text === undefined) throw new SyncError('corrupt-remote-data', INVALID_RECORD);
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    throw new SyncError('corrupt-remote-data', INVALID_JSON, undefined, error);
  }
  return validateLibraryRecovery(parsed);
}
