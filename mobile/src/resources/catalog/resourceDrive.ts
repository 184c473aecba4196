// The catalogue's files in the Drive application-data folder: uploads, downloads and catalogue backups.
import { LOCATION_PREFIX, MAX_RESOURCE_FILE_BYTES, type ResourceFile } from './resource';

/** The token source of the Drive authorization. */
export interface ResourceDriveAuthorization {
  getAccessToken(): Promise<string>;
  /** A renewed token, given the one that failed. */
  refreshAccessToken(previous: string): Promise<string>;
}

/** Where and how the catalogue reaches Drive. */
export interface ResourceDriveOptions {
  readonly auth: ResourceDriveAuthorization;
  /** The API origin: Google's, or a stand-in's. Upload sessions must be on it. */
  readonly apiOrigin: string;
  readonly fetchImpl?: typeof fetch;
}

/** The catalogue's Drive calls over one authorization. */
export interface ResourceDrive {
  /** The bytes of a "drive:" location. */
  download(location: string): Promise<Uint8Array>;
  /** Uploads bytes as a reference resource; answers the new file id. */
  upload(bytes: Blob, name: string, mimeType: string): Promise<string>;
  /** The newest catalogue backup's text. */
  readCatalogBackup(): Promise<string>;
}

export const RESOURCE_KIND_PROPERTY = { tavrinKind: 'reference-resource' } as const;
export const CATALOG_BACKUP_PREFIX = 'tavrin-resources-';

export function createResourceDrive(options: ResourceDriveOptions): ResourceDrive {
  const origin = options.apiOrigin.replace(/\/+$/, '');
  const fetchImpl = options.fetchImpl ?? ((input, init) => fetch(input, init));

  // A request with the bearer token, once more with a renewed one after a 401.
  async function request(url: string, init: RequestInit = {}): Promise<Response> {
    const send = (token: string) => fetchImpl(url, { ...init, headers: { ...(init.headers as Record<string, string>), Authorization: `Bearer ${token}` } });
    const token = await options.auth.getAccessToken();
    let response = await send(token);
    if (response.status === 401) {
      await response.body?.cancel();
      response = await send(await options.auth.refreshAccessToken(token));
    }
    if (!response.ok) {
      await response.body?.cancel();
      throw new Error(`Drive request failed: ${response.status}`);
    }
    return response;
  }

  return {
    async download(location) {
      const id = location.slice(LOCATION_PREFIX.drive.length);
      const response = await request(`${origin}/drive/v3/files/${encodeURIComponent(id)}?alt=media`);
      return readLimited(response);
    },
    async upload(bytes, name, mimeType) {
      const session = await request(`${origin}/upload/drive/v3/files?uploadType=resumable&fields=id`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Upload-Content-Type': mimeType },
        body: JSON.stringify({ name, parents: ['appDataFolder'], appProperties: RESOURCE_KIND_PROPERTY }),
      });
      await session.body?.cancel();
      const address = session.headers.get('location');
      if (address === null || address === '') throw new Error('Missing upload session');
      if (!isOnOrigin(address, origin)) throw new Error('Invalid upload URL');
      const answer: unknown = await (await request(address, { method: 'PUT', headers: { 'Content-Type': mimeType }, body: bytes })).json();
      const id = (answer as { id?: unknown } | null)?.id;
      if (typeof id !== 'string' || id === '') throw new Error('Missing file ID');
      return id;
    },
    async readCatalogBackup() {
      const query = new URLSearchParams({
        spaces: 'appDataFolder',
        q: "trashed = false and appProperties has { key='tavrinKind' and value='reference-resource' } and mimeType='application/json'",
        fields: 'files(id,name)',
        orderBy: 'createdTime desc',
        pageSize: '100',
      });
      const list = (await (await request(`${origin}/drive/v3/files?${query}`)).json()) as { files?: { id?: unknown; name?: unknown }[] };
      const backup = (list.files ?? []).find((file) => typeof file.name === 'string' && file.name.startsWith(CATALOG_BACKUP_PREFIX));
      if (backup === undefined || typeof backup.id !== 'string') throw new Error('No catalog backup');
      return new TextDecoder().decode(await this.download(LOCATION_PREFIX.drive + backup.id));
    },
  };
}

// The answer's bytes, refused as soon as they pass the limit: a declared length over it is never read, and
// an undeclared one is counted as it arrives.
async function readLimited(response: Response): Promise<Uint8Array> {
  if (Number(response.headers.get('content-length')) > MAX_RESOURCE_FILE_BYTES) {
    await response.body?.cancel();
    throw new Error('File too large');
  }
  if (response.body === null) return new Uint8Array(0);
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > MAX_RESOURCE_FILE_BYTES) {
      await reader.cancel();
      throw new Error('File too large');
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  return bytes;
}

// The upload session must come back on the API's own scheme and host: the bytes go nowhere else.
function isOnOrigin(address: string, origin: string): boolean {
  try {
    return new URL(address).origin === new URL(origin).origin;
  } catch {
    return false;
  }
}
