// The Google Drive provider: every entity version is its own immutable JSON file in the application-data
// folder, every attachment one file named after its hash, the recovery record one JSON file; all found
// through application properties. Provider versions are Drive file ids.
import { sha256Hex } from '@/storage';
import { SyncError, assertCompatibleSchema } from '../../errors';
import { mapConcurrently } from '../../mapConcurrently';
import type {
  AttachmentBlob, CloudProviderAdapter, ConnectionStatus, LibraryRecoveryRecord, PullPage, PushResult, RemoteChange, SyncEntity,
} from '../../providerContract';
import { isLibraryRecoveryRecord } from '../icloud/libraryRecoveryRecord';
import { DRIVE_ENVELOPE_VERSION, DRIVE_SCHEMA_VERSION, readDriveEnvelope } from './driveEnvelope';
import { driveAnswerError } from './driveErrors';
import {
  APP_DATA_FOLDER, DRIVE_ENTITY_MIME, DRIVE_KINDS, DRIVE_RECOVERY_MIME, DRIVE_RECOVERY_NAME, type DriveFile, type DriveFileMetadata,
  entityBoundary, idProperty, multipartBody, normalizeDriveVersion, propertyQuery,
} from './driveFiles';
import { DriveTransport, GOOGLE_API_ORIGIN, type GoogleDriveAuthorization } from './driveTransport';

/** Uploads attachment bytes to a resumable upload address with a token; answers the HTTP answer. */
export type DriveBinaryUploader = (url: string, blob: AttachmentBlob, accessToken: string) => Promise<Response>;

/** How a provider is built besides its authorization. */
export interface GoogleDriveSyncProviderOptions {
  readonly fetch?: typeof fetch;
  /** The API origin (default Google's); a stand-in's address for tests and self-run stand-ins. */
  readonly apiOrigin?: string;
  readonly maxEntityBytes?: number;
  readonly supportedSchemaVersion?: number;
  readonly maxBlobBytes?: number;
  readonly uploader?: DriveBinaryUploader;
}

/** Largest entity file: 5 MiB. */
export const DRIVE_MAX_ENTITY_BYTES = 5_242_880;
/** Largest attachment: 25 MiB. */
export const DRIVE_MAX_BLOB_BYTES = 26_214_400;

const ENTITY_LIST_FIELDS = 'nextPageToken,files(id,name,version,size,mimeType,createdTime,trashed,appProperties)';
const CHANGE_FIELDS =
  'nextPageToken,newStartPageToken,changes(removed,file(id,name,version,size,mimeType,createdTime,trashed,appProperties))';
const DOWNLOAD_CONCURRENCY = 4;

const utf8 = (text: string) => new TextEncoder().encode(text);
const corrupt = (message: string) => new SyncError('corrupt-remote-data', message);

/** The catalogue's uploader: an HTTP PUT of the bytes with the bearer token and the blob's MIME type. */
export function plainPutUploader(fetchImpl: typeof fetch = fetch): DriveBinaryUploader {
  return (url, blob, accessToken) => fetchImpl(url, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${accessToken}`, 'Content-Type': blob.mimeType },
    body: blob.bytes as Uint8Array<ArrayBuffer>,
  });
}

interface FileList {
  readonly files?: readonly DriveFile[];
  readonly nextPageToken?: string;
}
interface ChangeList {
  readonly changes?: readonly { removed?: boolean; file?: DriveFile }[];
  readonly nextPageToken?: string;
  readonly newStartPageToken?: string;
}

/** The provider contract over the Drive API version 3, inside the application-data folder. */
export class GoogleDriveSyncProvider implements CloudProviderAdapter {
  readonly uploadConcurrency = 4;
  private readonly transport: DriveTransport;
  private readonly api: string;
  private readonly upload: string;
  private readonly maxEntityBytes: number;
  private readonly supportedSchemaVersion: number;
  private readonly maxBlobBytes: number;
  private readonly uploader: DriveBinaryUploader;

  constructor(private readonly auth: GoogleDriveAuthorization, options: GoogleDriveSyncProviderOptions = {}) {
    const maxEntityBytes = options.maxEntityBytes ?? DRIVE_MAX_ENTITY_BYTES;
    if (!Number.isInteger(maxEntityBytes) || maxEntityBytes <= 0) throw new Error('Maximum entity size must be positive');
    const fetchImpl = options.fetch ?? ((input, init) => fetch(input, init));
    const origin = (options.apiOrigin ?? GOOGLE_API_ORIGIN).replace(/\/+$/, '');
    this.transport = new DriveTransport(auth, fetchImpl);
    this.api = `${origin}/drive/v3`;
    this.upload = `${origin}/upload/drive/v3`;
    this.maxEntityBytes = maxEntityBytes;
    this.supportedSchemaVersion = options.supportedSchemaVersion ?? DRIVE_SCHEMA_VERSION;
    this.maxBlobBytes = options.maxBlobBytes ?? DRIVE_MAX_BLOB_BYTES;
    this.uploader = options.uploader ?? plainPutUploader(fetchImpl);
  }

  normalizeProviderVersion(providerVersion: string): string {
    return normalizeDriveVersion(providerVersion);
  }

  // ---- Connection ----

  getConnectionStatus(): Promise<ConnectionStatus> {
    return this.auth.getConnectionStatus();
  }

  async connect(): Promise<ConnectionStatus> {
    await this.auth.connect();
    return this.auth.getConnectionStatus();
  }

  disconnect(): Promise<void> {
    return this.auth.disconnect();
  }

  async refreshAuthentication(): Promise<void> {
    await this.auth.getAccessToken();
  }

  // ---- Entities ----

  /** Without a cursor every entity file (cursor read first); with one, the entity files changed since. */
  async pull(cursor?: string): Promise<PullPage> {
    if (cursor === undefined) {
      const start = await this.transport.json<{ startPageToken?: string }>({ url: this.url('changes/startPageToken') });
      if (typeof start.startPageToken !== 'string' || start.startPageToken === '') {
        throw corrupt('Drive did not return a start page token');
      }
      const files = await this.listAll(propertyQuery(['tavrinKind', DRIVE_KINDS.entity]), ENTITY_LIST_FIELDS);
      const changes = await this.downloadEntities(files);
      changes.sort((a, b) => a.entity.updatedAt.localeCompare(b.entity.updatedAt) || a.entity.changeId.localeCompare(b.entity.changeId));
      return { changes, nextCursor: start.startPageToken };
    }
    const kept: DriveFile[] = [];
    let pageToken = cursor;
    let newStart: string | undefined;
    for (;;) {
      const page = await this.transport.json<ChangeList>({
        url: this.url('changes', {
          pageToken, spaces: APP_DATA_FOLDER, includeRemoved: 'true', pageSize: '1000', fields: CHANGE_FIELDS,
        }),
      });
      for (const change of page.changes ?? []) {
        const file = change.file;
        if (change.removed === true || file === undefined || file.trashed === true) continue;
        if (file.appProperties?.tavrinKind === DRIVE_KINDS.entity) kept.push(file);
      }
      if (typeof page.newStartPageToken === 'string' && page.newStartPageToken !== '') newStart = page.newStartPageToken;
      if (typeof page.nextPageToken !== 'string' || page.nextPageToken === '') break;
      pageToken = page.nextPageToken;
    }
    if (newStart === undefined) throw corrupt('Drive did not return the next change cursor');
    return { changes: await this.downloadEntities(kept), nextCursor: newStart };
  }

  /** The newest version of one entity, or nothing. */
  async readCurrent(entityId: string): Promise<RemoteChange | undefined> {
    // The MIME type is asked for too: without it the download would skip every file.
    const file = await this.findLatest(...(await idProperty('tavrinEntityId', entityId)), 'id,version,size,mimeType,appProperties');
    if (file === undefined) return undefined;
    return (await this.downloadEntities([file]))[0];
  }

  /** Writes a new immutable version; a change stored before is answered without writing. */
  async push(entity: SyncEntity, expectedProviderVersion?: string): Promise<PushResult> {
    assertCompatibleSchema(entity, this.supportedSchemaVersion);
    const expected = expectedProviderVersion === undefined ? undefined : normalizeDriveVersion(expectedProviderVersion);
    const entityProperty = await idProperty('tavrinEntityId', entity.entityId);
    const changeProperty = await idProperty('tavrinChangeId', entity.changeId);
    const stored = await this.findLatest(...changeProperty, undefined, entityProperty);
    if (stored?.id !== undefined) return { changeId: entity.changeId, providerVersion: stored.id };
    if (expected !== undefined) {
      const latest = await this.findLatest(...entityProperty);
      if (latest?.id !== expected) throw new SyncError('conflict', 'Google Drive data changed since it was last read');
    }
    const envelope = JSON.stringify({
      envelopeVersion: DRIVE_ENVELOPE_VERSION,
      entity,
      ...(expected === undefined ? {} : { baseProviderVersion: expected }),
    });
    if (utf8(envelope).length > this.maxEntityBytes) {
      throw new SyncError('object-too-large', 'The sync entity exceeds the configured upload limit');
    }
    const created = await this.createFile(await entityBoundary(entity.changeId), {
      name: `entity-${entity.entityId}-${entity.changeId}.json`,
      parents: [APP_DATA_FOLDER],
      mimeType: DRIVE_ENTITY_MIME,
      appProperties: { tavrinKind: DRIVE_KINDS.entity, [entityProperty[0]]: entityProperty[1], [changeProperty[0]]: changeProperty[1] },
    }, envelope);
    return { changeId: entity.changeId, providerVersion: created };
  }

  // ---- Attachments ----

  /** Uploads attachment bytes once per hash, through a resumable upload. */
  async pushBlob(blob: AttachmentBlob): Promise<void> {
    if (blob.byteSize !== blob.bytes.length || blob.byteSize > this.maxBlobBytes) {
      throw new SyncError('object-too-large', 'The attachment exceeds the configured upload limit');
    }
    if ((await sha256Hex(blob.bytes)) !== blob.contentHash) {
      throw new SyncError('corrupt-remote-data', 'Attachment content hash does not match its bytes');
    }
    if ((await this.findLatest('tavrinBlobHash', blob.contentHash)) !== undefined) return;
    const metadata: DriveFileMetadata = {
      name: `blob-${blob.contentHash}`,
      parents: [APP_DATA_FOLDER],
      mimeType: blob.mimeType,
      appProperties: { tavrinKind: DRIVE_KINDS.blob, tavrinBlobHash: blob.contentHash },
    };
    const started = await this.transport.response({
      method: 'POST',
      url: `${this.upload}/files?uploadType=resumable&fields=id,version,createdTime`,
      headers: {
        'Content-Type': 'application/json; charset=UTF-8',
        'X-Upload-Content-Type': blob.mimeType,
        'X-Upload-Content-Length': String(blob.byteSize),
      },
      body: JSON.stringify(metadata),
    });
    const location = started.headers.get('location');
    if (location === null || location === '') {
      throw new SyncError('provider-unavailable', 'Google Drive did not create an attachment upload session');
    }
    await this.uploadBytes(location, blob);
  }

  /** The attachment bytes of a hash, checked against it; nothing when none are stored. */
  async pullBlob(contentHash: string): Promise<AttachmentBlob | undefined> {
    const file = await this.findLatest('tavrinBlobHash', contentHash, 'id,version,size,mimeType,createdTime,appProperties');
    if (file?.id === undefined || file.mimeType === undefined) return undefined;
    const tooLarge = () => new SyncError('object-too-large', 'A remote attachment exceeds the download limit');
    if (file.size !== undefined && Number(file.size) > this.maxBlobBytes) throw tooLarge();
    const bytes = await this.transport.bytes({ url: this.fileUrl(file.id, true) });
    if (bytes.length > this.maxBlobBytes) throw tooLarge();
    if ((await sha256Hex(bytes)) !== contentHash) throw corrupt('Downloaded attachment failed integrity validation');
    return { contentHash, mimeType: file.mimeType, byteSize: bytes.length, bytes };
  }

  /** Deletes every file of a hash. */
  async deleteBlob(contentHash: string): Promise<void> {
    const files = await this.listAll(propertyQuery(['tavrinBlobHash', contentHash]), 'nextPageToken,files(id)');
    for (const file of files) {
      if (file.id !== undefined) await this.deleteFile(file.id);
    }
  }

  // ---- Library recovery ----

  /** The newest recovery file, validated; nothing when there is none. */
  async readLibraryRecovery(): Promise<LibraryRecoveryRecord | undefined> {
    const file = await this.findLatest('tavrinKind', DRIVE_KINDS.recovery, 'id,version,size,mimeType,createdTime,appProperties');
    if (file?.id === undefined) return undefined;
    if (file.mimeType !== DRIVE_RECOVERY_MIME) throw corrupt('Drive returned an invalid Tavrin library recovery file type');
    const tooLarge = () => new SyncError('object-too-large', 'The Tavrin library recovery record is too large');
    if (file.size !== undefined && Number(file.size) > this.maxEntityBytes) throw tooLarge();
    const bytes = await this.transport.bytes({ url: this.fileUrl(file.id, true) });
    if (bytes.length > this.maxEntityBytes) throw tooLarge();
    let parsed: unknown;
    try {
      parsed = JSON.parse(new TextDecoder().decode(bytes));
    } catch (error) {
      throw new SyncError('corrupt-remote-data', 'Drive returned invalid Tavrin library recovery JSON', undefined, error);
    }
    return this.validRecovery(parsed);
  }

  /** Writes the record as a new file, then deletes the ones listed before: a record is always there. */
  async writeLibraryRecovery(record: LibraryRecoveryRecord): Promise<void> {
    const valid = this.validRecovery(record);
    const text = JSON.stringify(valid);
    if (utf8(text).length > this.maxEntityBytes) throw new SyncError('object-too-large', 'The Tavrin library recovery record is too large');
    const previous = await this.listAll(propertyQuery(['tavrinKind', DRIVE_KINDS.recovery]), 'nextPageToken,files(id,version,createdTime)');
    await this.createFile(`tavrin-recovery-${Date.now()}`, {
      name: DRIVE_RECOVERY_NAME,
      parents: [APP_DATA_FOLDER],
      mimeType: DRIVE_RECOVERY_MIME,
      appProperties: { tavrinKind: DRIVE_KINDS.recovery },
    }, text);
    for (const file of previous) {
      if (file.id !== undefined) await this.deleteFile(file.id);
    }
  }

  // ---- Internals ----

  private url(path: string, query: Record<string, string> = {}): string {
    const search = new URLSearchParams(query).toString();
    return `${this.api}/${path}${search === '' ? '' : `?${search}`}`;
  }

  private fileUrl(id: string, media: boolean): string {
    return `${this.api}/files/${encodeURIComponent(id)}${media ? '?alt=media' : ''}`;
  }

  private validRecovery(value: unknown): LibraryRecoveryRecord {
    if (!isLibraryRecoveryRecord(value, 'google-drive')) throw corrupt('Drive returned an invalid Tavrin library recovery record');
    return value;
  }

  // The newest file with the property (and the entity's property when given), or nothing.
  private async findLatest(
    key: string, value: string, fields = 'id,version,createdTime', entityProperty?: readonly [string, string],
  ): Promise<DriveFile | undefined> {
    const clauses: (readonly [string, string])[] = [[key, value]];
    if (entityProperty !== undefined) clauses.push(entityProperty);
    const list = await this.transport.json<FileList>({
      url: this.url('files', {
        spaces: APP_DATA_FOLDER, q: propertyQuery(...clauses), orderBy: 'createdTime desc', pageSize: '1', fields: `files(${fields})`,
      }),
    });
    return list.files?.[0];
  }

  // Every file of a query, newest first, following the page tokens.
  private async listAll(q: string, fields: string): Promise<DriveFile[]> {
    const files: DriveFile[] = [];
    let pageToken: string | undefined;
    do {
      const page = await this.transport.json<FileList>({
        url: this.url('files', {
          spaces: APP_DATA_FOLDER, q, orderBy: 'createdTime desc', pageSize: '1000', fields,
          ...(pageToken === undefined ? {} : { pageToken }),
        }),
      });
      files.push(...(page.files ?? []));
      pageToken = typeof page.nextPageToken === 'string' && page.nextPageToken !== '' ? page.nextPageToken : undefined;
    } while (pageToken !== undefined);
    return files;
  }

  // The entity files among `files`, downloaded four at a time and read strictly, in the given order.
  private async downloadEntities(files: readonly DriveFile[]): Promise<RemoteChange[]> {
    const entityFiles = files.filter((file): file is DriveFile & { id: string } =>
      typeof file.id === 'string' && file.id !== '' && file.mimeType === DRIVE_ENTITY_MIME);
    return mapConcurrently(entityFiles, DOWNLOAD_CONCURRENCY, async (file) => {
      const tooLarge = () => new SyncError('object-too-large', 'A remote sync entity exceeds the download limit');
      const size = Number(file.size);
      if (!Number.isFinite(size) || size > this.maxEntityBytes) throw tooLarge();
      const bytes = await this.transport.bytes({ url: this.fileUrl(file.id, true) });
      if (bytes.length > this.maxEntityBytes) throw tooLarge();
      return readDriveEnvelope(new TextDecoder().decode(bytes), file);
    });
  }

  // Creates a file of metadata and text content in one multipart request; answers its id.
  private async createFile(boundary: string, metadata: DriveFileMetadata, content: string): Promise<string> {
    const created = await this.transport.json<DriveFile>({
      method: 'POST',
      url: `${this.upload}/files?uploadType=multipart&fields=id,version,createdTime`,
      headers: { 'Content-Type': `multipart/related; boundary=${boundary}` },
      body: multipartBody(boundary, metadata, content),
    });
    if (typeof created.id !== 'string' || created.id === '') throw corrupt('Drive returned incomplete file metadata');
    return created.id;
  }

  private async deleteFile(id: string): Promise<void> {
    await this.transport.response({ method: 'DELETE', url: this.fileUrl(id, false) });
  }

  // The bytes to the upload address with the current token, once more with a renewed one after a 401.
  private async uploadBytes(location: string, blob: AttachmentBlob): Promise<void> {
    const attempt = async (token: string): Promise<Response> => {
      try {
        return await this.uploader(location, blob, token);
      } catch (error) {
        throw new SyncError('network-unavailable', 'Google Drive attachment upload could not be completed', undefined, error);
      }
    };
    const token = await this.auth.getAccessToken();
    let response = await attempt(token);
    if (response.status === 401) response = await attempt(await this.auth.refreshAccessToken(token));
    if (!response.ok) throw await driveAnswerError(response);
  }
}
