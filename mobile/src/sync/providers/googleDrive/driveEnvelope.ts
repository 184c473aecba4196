// The entity envelope an entity file holds, read back strictly: anything malformed is corrupt data.
import { isRecord } from '@/records/checks';
import { sha256Hex } from '@/storage';
import { SyncError, assertCompatibleSchema } from '../../errors';
import type { RemoteChange, SyncEntity } from '../../providerContract';
import { type DriveFile, normalizeDriveVersion } from './driveFiles';

/** The schema version of entities this provider reads and writes. */
export const DRIVE_SCHEMA_VERSION = 1;
/** The envelope version written. */
export const DRIVE_ENVELOPE_VERSION = 2;

const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);
const REQUIRED_TEXT = ['entityId', 'entityType', 'changeId', 'deviceId', 'createdAt', 'updatedAt', 'contentHash'] as const;

/** The entity an envelope carries, checked field by field. */
export function validateDriveEntity(value: unknown): SyncEntity {
  if (!isRecord(value)) throw corrupt('Remote sync entity is not an object');
  if (!Number.isInteger(value.schemaVersion) || !Number.isInteger(value.revision) || (value.revision as number) < 1) {
    throw corrupt('Remote sync entity has invalid version fields');
  }
  if (REQUIRED_TEXT.some((key) => typeof value[key] !== 'string' || value[key] === '')) {
    throw corrupt('Remote sync entity is missing required fields');
  }
  if (value.deletedAt !== undefined && typeof value.deletedAt !== 'string') throw corrupt('Remote sync entity has an invalid tombstone');
  assertCompatibleSchema(value as { schemaVersion: unknown }, DRIVE_SCHEMA_VERSION);
  return value as unknown as SyncEntity;
}

/**
 * The remote change an entity file's text holds, with the file's id as provider version. The file's id
 * properties must name the same entity and change as its content.
 */
export async function readDriveEnvelope(text: string, file: DriveFile & { id: string }): Promise<RemoteChange> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    throw new SyncError('corrupt-remote-data', 'Remote sync data is not valid JSON', undefined, error);
  }
  if (!isRecord(parsed) || (parsed.envelopeVersion !== 1 && parsed.envelopeVersion !== 2)) {
    throw corrupt('Remote sync envelope version is invalid');
  }
  const base = parsed.baseProviderVersion;
  if (base !== undefined && typeof base !== 'string') throw corrupt('Remote sync envelope has an invalid base version');
  const entity = validateDriveEntity(parsed.entity);
  const properties = file.appProperties ?? {};
  const mismatch =
    (properties.tavrinEntityId !== undefined && properties.tavrinEntityId !== entity.entityId) ||
    (properties.tavrinEntityHash !== undefined && properties.tavrinEntityHash !== (await sha256Hex(entity.entityId))) ||
    (properties.tavrinChangeHash !== undefined && properties.tavrinChangeHash !== (await sha256Hex(entity.changeId)));
  if (mismatch) throw corrupt('Drive entity metadata does not match its contents');
  return { entity, providerVersion: file.id, ...(base === undefined ? {} : { baseProviderVersion: normalizeDriveVersion(base) }) };
}
