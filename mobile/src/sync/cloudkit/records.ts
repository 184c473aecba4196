// The JSON form in which records cross the CloudKit bridge, in both directions.

/** The one record zone the bridge addresses. */
export const TAVRIN_SYNC_ZONE = 'TavrinSync';

/** The database scope; the bridge knows only the private database, so the value is accepted and ignored. */
export type CloudKitScope = 'private';

/** A typed field value as the page writes it; an asset is a Base64 data URL. */
export type CloudKitFieldInput =
  | { readonly type: 'string'; readonly value: string }
  | { readonly type: 'number'; readonly value: number }
  | { readonly type: 'date'; readonly value: string }
  | { readonly type: 'asset'; readonly value: string };

/** A record to save: fields are only ever set, never removed; `changeTag` names the version it replaces. */
export interface CloudKitRecordRequest {
  readonly recordType: string;
  readonly zoneName: string;
  readonly recordName: string;
  readonly changeTag?: string;
  readonly fields: Readonly<Record<string, CloudKitFieldInput>>;
}

/** A record to delete. */
export interface CloudKitRecordId {
  readonly zoneName: string;
  readonly recordName: string;
}

/**
 * A record as the bridge answers it. Fields come from the native side and are read with checks by their
 * users: a string, number or date field is {type, value}; an asset, when included, is
 * {type "asset", value {downloadURL, size}}.
 */
export interface CloudKitRecord {
  readonly recordType: string;
  readonly recordName: string;
  readonly zoneName: string;
  readonly ownerName: string;
  readonly changeTag: string | null;
  readonly fields: Readonly<Record<string, unknown>>;
  readonly creationDate: number;
  readonly modificationDate: number;
}

/** One page of a zone's change feed. */
export interface CloudKitZoneChanges {
  /** Changed records in feed order, without assets. */
  readonly changedRecords: readonly CloudKitRecord[];
  readonly deletedRecordNames: readonly string[];
  /** Where the next fetch continues; empty when the server gave no token. */
  readonly syncToken: string;
  readonly moreComing: boolean;
}

/** The zone a "createZone" saved. */
export interface CloudKitZone {
  readonly zoneName: string;
  readonly ownerName: string;
  readonly capabilities: readonly string[];
}

/** The account states the bridge reports. */
export type CloudKitAccountStatus = 'available' | 'restricted' | 'noAccount' | 'temporarilyUnavailable' | 'couldNotDetermine';

// A field's {type, value} object, or undefined; replies are read defensively, as they come from native code.
function fieldOf(record: CloudKitRecord, name: string): { type?: unknown; value?: unknown } | undefined {
  const fields: unknown = (record as { fields?: unknown } | null)?.fields;
  if (typeof fields !== 'object' || fields === null) return undefined;
  const field = (fields as Record<string, unknown>)[name];
  return typeof field === 'object' && field !== null ? field : undefined;
}

/** The `value` of a string field, or undefined when the field is missing or not a string field. */
export function stringField(record: CloudKitRecord, name: string): string | undefined {
  const field = fieldOf(record, name);
  return field?.type === 'string' && typeof field.value === 'string' ? field.value : undefined;
}

/** The `value` of a field that holds a number, or undefined. */
export function numberField(record: CloudKitRecord, name: string): number | undefined {
  const value = fieldOf(record, name)?.value;
  return typeof value === 'number' ? value : undefined;
}

/** The download URL of an asset field included in the record, or undefined. */
export function assetDownloadUrl(record: CloudKitRecord, name: string): string | undefined {
  const value = fieldOf(record, name)?.value;
  if (typeof value !== 'object' || value === null) return undefined;
  const { downloadURL } = value as { downloadURL?: unknown };
  return typeof downloadURL === 'string' ? downloadURL : undefined;
}
