// An entity in an iCloud record: its JSON text inline in the `envelope` field, or, when too large for a
// record field, its full text in the `payloadAsset` asset with a smaller projection left in `envelope`
// that older readers can still parse.
import { isRecord } from '@/records/checks';
import { sha256Hex } from '@/storage/randomness';
import { SyncError, assertCompatibleSchema } from '../../errors';
import type { RemoteAncestor, SyncEntity } from '../../providerContract';
import { SYNC_KINDS } from '../../store/syncEntity';

/** The largest entity text kept inline in a record, and the largest projection: 950 KiB. */
export const ICLOUD_INLINE_BYTES = 972_800;

/** The highest entity schema version this provider reads and writes. */
export const ICLOUD_SCHEMA_VERSION = 1;

/** Prefix of the provider version of an asset-backed entity. */
export const ICLOUD_ASSET_VERSION_PREFIX = 'tavrin-asset-v1:';

/** Metadata of the asset that holds an entity's full text, added to its projection. */
export interface EnvelopeAsset {
  readonly version: 1;
  /** SHA-256 (lower-case hex) of the full text's UTF-8 bytes. */
  readonly sha256: string;
  /** Length of those bytes. */
  readonly bytes: number;
}

/** What an entity record's fields hold: the `envelope` text, and the asset bytes when there is one. */
export interface PreparedEnvelope {
  readonly envelope: string;
  readonly asset?: Uint8Array;
}

const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);

// Payload keys that may be left out of a projection: each kind's bulkiest content, readable again from
// the asset. `null` drops every key.
const PROJECTION_DROPS: Readonly<Record<string, readonly string[] | null>> = {
  [SYNC_KINDS.document]: ['editorV2'],
  [SYNC_KINDS.snapshot]: ['prose'],
  [SYNC_KINDS.proseState]: null,
  [SYNC_KINDS.proseBackup]: null,
};

const isFilled = (value: unknown): value is string => typeof value === 'string' && value !== '';

/**
 * Checks a parsed value as a sync entity (an object with the envelope's fields; `deletedAt` absent or a
 * string) and its schema version against the one this provider reads.
 */
export function validateICloudEntity(value: unknown): SyncEntity {
  if (!isRecord(value)) throw corrupt('iCloud sync entity is not an object');
  const valid =
    typeof value.schemaVersion === 'number' && Number.isInteger(value.schemaVersion) &&
    typeof value.revision === 'number' && Number.isInteger(value.revision) && value.revision >= 1 &&
    [value.entityId, value.entityType, value.changeId, value.deviceId, value.createdAt, value.updatedAt, value.contentHash].every(isFilled) &&
    (!('deletedAt' in value) || typeof value.deletedAt === 'string');
  if (!valid) throw corrupt('iCloud sync entity has invalid fields');
  assertCompatibleSchema(value as { schemaVersion: unknown }, ICLOUD_SCHEMA_VERSION);
  return value as unknown as SyncEntity;
}

/** The asset metadata of a projection, checked; undefined for an entity kept inline. */
export function envelopeAsset(entity: SyncEntity): EnvelopeAsset | undefined {
  const metadata = (entity as { assetEnvelope?: unknown }).assetEnvelope;
  if (metadata === undefined) return undefined;
  const valid = isRecord(metadata) && metadata.version === 1 &&
    typeof metadata.sha256 === 'string' && /^[0-9a-f]{64}$/.test(metadata.sha256) &&
    Number.isSafeInteger(metadata.bytes) && (metadata.bytes as number) > 0;
  if (!valid) throw corrupt('Invalid iCloud envelope asset metadata');
  return metadata as unknown as EnvelopeAsset;
}

function projectedPayload(entity: SyncEntity): unknown {
  const { payload } = entity;
  if (!isRecord(payload)) return payload;
  const drops = PROJECTION_DROPS[entity.entityType];
  if (drops === undefined) return payload;
  if (drops === null) return {};
  const copy: Record<string, unknown> = { ...payload };
  for (const key of drops) delete copy[key];
  return copy;
}

/**
 * The record contents of an entity: its JSON text inline when it fits in `inlineBytes` and no asset is
 * forced; otherwise a projection (the entity with its bulkiest payload keys left out and `assetEnvelope`
 * added last) inline and the full text as the asset. The versions written over (`ancestors`, when any)
 * go last into the inline text, never into the asset. A projection that is still too large fails with
 * "object-too-large" before anything is written.
 */
export async function prepareICloudEnvelope(
  entity: SyncEntity,
  forceAsset: boolean,
  inlineBytes = ICLOUD_INLINE_BYTES,
  ancestors: readonly RemoteAncestor[] = [],
): Promise<PreparedEnvelope> {
  const lineage = ancestors.length > 0 ? { ancestors: ancestors.slice(0, ICLOUD_ANCESTORS) } : {};
  const text = JSON.stringify(entity);
  const inline = ancestors.length > 0 ? JSON.stringify({ ...entity, ...lineage }) : text;
  if (!forceAsset && new TextEncoder().encode(inline).length <= inlineBytes) return { envelope: inline };
  const bytes = new TextEncoder().encode(text);
  const metadata: EnvelopeAsset = { version: 1, sha256: await sha256Hex(bytes), bytes: bytes.length };
  const projection = JSON.stringify({ ...entity, payload: projectedPayload(entity), assetEnvelope: metadata, ...lineage });
  if (new TextEncoder().encode(projection).length > inlineBytes) {
    throw new SyncError('object-too-large', 'The v1-readable iCloud projection exceeds the record limit');
  }
  return { envelope: projection, asset: bytes };
}

/** How many earlier versions an envelope names. */
export const ICLOUD_ANCESTORS = 32;

// The versions an envelope names in its `ancestors` key. The list only spares conflict copies, so an
// envelope whose list does not read names none.
function readAncestors(value: unknown): RemoteAncestor[] {
  if (!Array.isArray(value)) return [];
  const ancestors: RemoteAncestor[] = [];
  for (const item of value.slice(0, ICLOUD_ANCESTORS)) {
    if (!isRecord(item)) return [];
    const { changeId, contentHash, providerVersion } = item;
    if (!isFilled(changeId) || !isFilled(contentHash) || (providerVersion !== undefined && !isFilled(providerVersion))) return [];
    ancestors.push({ changeId, contentHash, ...(providerVersion !== undefined ? { providerVersion } : {}) });
  }
  return ancestors;
}

/**
 * The entity an envelope text holds (a projection for an asset-backed entity) and the earlier versions
 * it names, which travel in the envelope's last key, `ancestors`, beside the entity's own keys.
 */
export function readICloudEnvelope(text: string): { entity: SyncEntity; ancestors: RemoteAncestor[] } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw corrupt('iCloud sync data is not valid JSON');
  }
  if (!isRecord(parsed) || !('ancestors' in parsed)) return { entity: validateICloudEntity(parsed), ancestors: [] };
  const { ancestors, ...entity } = parsed;
  return { entity: validateICloudEntity(entity), ancestors: readAncestors(ancestors) };
}

/** The envelope fields a projection must share with the full entity it stands for. */
const SHARED_FIELDS = [
  'schemaVersion', 'entityId', 'entityType', 'revision', 'changeId', 'deviceId', 'createdAt', 'updatedAt', 'contentHash', 'deletedAt',
] as const;

/**
 * The full entity behind a projection, from the asset's bytes: they must have the metadata's length and
 * hash, decode as strict UTF-8 JSON of a valid entity, and agree with the projection's envelope fields.
 */
export async function joinICloudEnvelope(projection: SyncEntity, metadata: EnvelopeAsset, bytes: Uint8Array): Promise<SyncEntity> {
  if (bytes.length !== metadata.bytes || (await sha256Hex(bytes)) !== metadata.sha256) {
    throw corrupt('The iCloud envelope asset failed integrity validation');
  }
  let full: SyncEntity;
  try {
    full = validateICloudEntity(JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes)));
  } catch (error) {
    throw new SyncError('corrupt-remote-data', 'Invalid iCloud envelope asset JSON', undefined, error);
  }
  if (SHARED_FIELDS.some((field) => full[field] !== projection[field])) throw corrupt('The iCloud asset does not match its record');
  return full;
}
