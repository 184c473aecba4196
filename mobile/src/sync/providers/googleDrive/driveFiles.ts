// The files this provider keeps in the application-data folder, and how they are found: custom
// application properties, a property query and multipart bodies.
import { sha256Hex } from '@/storage';

/** The folder every file lives in. */
export const APP_DATA_FOLDER = 'appDataFolder';
/** MIME type of an entity version file. */
export const DRIVE_ENTITY_MIME = 'application/vnd.tavrin.sync-entity+json';
/** MIME type of the library recovery file. */
export const DRIVE_RECOVERY_MIME = 'application/vnd.tavrin.library-recovery+json';
/** Name of the library recovery file. */
export const DRIVE_RECOVERY_NAME = 'tavrin-library-recovery.json';
/** The kinds of file under `tavrinKind`. */
export const DRIVE_KINDS = { entity: 'sync-entity', blob: 'sync-blob', recovery: 'library-recovery' } as const;

// Drive limits a property's key and value together to this many bytes.
const PROPERTY_LIMIT_BYTES = 124;
const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/**
 * The property an id is stored under: the key and the value itself while both fit the limit together,
 * else the key with "Id" replaced by "Hash" and the SHA-256 hex of the value.
 */
export async function idProperty(key: 'tavrinEntityId' | 'tavrinChangeId', value: string): Promise<readonly [string, string]> {
  if (utf8Length(key) + utf8Length(value) <= PROPERTY_LIMIT_BYTES) return [key, value];
  return [key.replace('Id', 'Hash'), await sha256Hex(value)];
}

/** A value inside a quoted query literal: a backslash doubled, an apostrophe escaped. */
export const queryLiteral = (value: string) => value.replace(/\\/g, '\\\\').replace(/'/g, "\\'");

/** One property clause of a files query. */
export const propertyClause = (key: string, value: string) =>
  `appProperties has { key='${queryLiteral(key)}' and value='${queryLiteral(value)}' }`;

/** The files query for every clause given, untrashed only. */
export const propertyQuery = (...clauses: readonly (readonly [string, string])[]) =>
  `${clauses.map(([key, value]) => propertyClause(key, value)).join(' and ')} and trashed = false`;

/** The file metadata written with every file. */
export interface DriveFileMetadata {
  readonly name: string;
  readonly parents: readonly string[];
  readonly mimeType: string;
  readonly appProperties: Readonly<Record<string, string>>;
}

/** A multipart/related body of the metadata and the content, lines separated by CR LF. */
export function multipartBody(boundary: string, metadata: DriveFileMetadata, content: string): string {
  return [
    `--${boundary}`,
    'Content-Type: application/json; charset=UTF-8',
    '',
    JSON.stringify(metadata),
    `--${boundary}`,
    `Content-Type: ${metadata.mimeType}`,
    '',
    content,
    `--${boundary}--`,
  ].join('\r\n');
}

/** The boundary of an entity file: "tavrin-" and the first 48 hex characters of the change id's SHA-256. */
export async function entityBoundary(changeId: string): Promise<string> {
  return `tavrin-${(await sha256Hex(changeId)).slice(0, 48)}`;
}

/** A file as the list and change answers describe it. */
export interface DriveFile {
  readonly id?: string;
  readonly name?: string;
  readonly version?: string;
  readonly size?: string;
  readonly mimeType?: string;
  readonly createdTime?: string;
  readonly trashed?: boolean;
  readonly appProperties?: Readonly<Record<string, string>>;
}

/** A provider version without a trailing "@" and digits. */
export const normalizeDriveVersion = (version: string) => version.replace(/@\d+$/, '');
