// A stand-in for the part of the Drive API version 3 the Google Drive provider calls, on loopback, for
// tests only: each account's application-data folder, the change feed, multipart and resumable uploads,
// media downloads and deletions, with Drive's status codes, error bodies and page tokens.
import { randomBytes } from 'node:crypto';
import { type IncomingMessage, type Server, type ServerResponse, createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';

/** Who an access token belongs to; nothing refuses it with 401. */
export type DriveTokenCheck = (accessToken: string) => Promise<string | undefined>;

/** A failure the stand-in answers instead of the next matching requests. */
export interface DriveFault {
  readonly status: number;
  readonly reason?: string;
  readonly retryAfter?: string;
  /** Only requests whose method and path (without query) match, e.g. "GET /drive/v3/files". */
  readonly match?: RegExp;
  /** How many requests get it (default 1). */
  readonly times?: number;
}

interface StoredFile {
  id: string;
  name: string;
  mimeType: string;
  parents: string[];
  appProperties: Record<string, string>;
  createdTime: string;
  version: number;
  content: Buffer;
  trashed: boolean;
}

interface Change {
  readonly number: number;
  readonly fileId: string;
}

interface Space {
  files: Map<string, StoredFile>;
  changes: Change[];
  uploads: Map<string, { metadata: StoredFile; length: number }>;
}

/** A running stand-in and its test controls. */
export interface DriveStandIn {
  /** The API origin to hand the provider, e.g. "http://127.0.0.1:41234". */
  readonly origin: string;
  /** Requests served, as "METHOD /path?query", in order. */
  readonly requests: string[];
  /** Issues a token of the stand-in's own for `accountId` (when no token check was given). */
  issueToken(accountId: string): string;
  /** Refuses a token from now on, as Drive does an expired one. */
  expireToken(accessToken: string): void;
  /** Answers the next matching requests with a failure. */
  fail(fault: DriveFault): void;
  /** The files of an account, newest first. */
  files(accountId: string): { id: string; name: string; mimeType: string; appProperties: Record<string, string>; content: Buffer }[];
  /** Writes a file as another client would (for corrupt or foreign data). */
  putFile(accountId: string, file: { name: string; mimeType: string; appProperties: Record<string, string>; content: string | Buffer }): string;
  stop(): Promise<void>;
}

const MAX_PAGE = 1000;
const DEFAULT_PAGE = 100;

function driveError(res: ServerResponse, status: number, reason: string, message: string, headers: Record<string, string> = {}) {
  res.writeHead(status, { 'content-type': 'application/json; charset=UTF-8', ...headers });
  res.end(JSON.stringify({ error: { code: status, message, errors: [{ domain: 'global', reason, message }] } }));
}

function json(res: ServerResponse, body: unknown, headers: Record<string, string> = {}) {
  res.writeHead(200, { 'content-type': 'application/json; charset=UTF-8', ...headers });
  res.end(JSON.stringify(body));
}

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// The property clauses of a files query: "appProperties has { key='k' and value='v' }" joined by " and ",
// then " and trashed = false". Anything else is refused as Drive refuses an invalid query.
const LITERAL = "'((?:[^'\\\\]|\\\\.)*)'";
const CLAUSE = new RegExp(`^appProperties has \\{ key=${LITERAL} and value=${LITERAL} \\}`);
const MIME_CLAUSE = new RegExp(`^mimeType=${LITERAL}`);
const unescape = (text: string) => text.replace(/\\(.)/g, '$1');

export function parseDriveQuery(q: string): { properties: [string, string][]; untrashed: boolean; mimeType?: string } | undefined {
  const properties: [string, string][] = [];
  let rest = q;
  let untrashed = false;
  let mimeType: string | undefined;
  for (;;) {
    const clause = CLAUSE.exec(rest);
    const mime = MIME_CLAUSE.exec(rest);
    if (clause !== null) {
      properties.push([unescape(clause[1]), unescape(clause[2])]);
      rest = rest.slice(clause[0].length);
    } else if (mime !== null) {
      mimeType = unescape(mime[1]);
      rest = rest.slice(mime[0].length);
    } else if (rest.startsWith('trashed = false')) {
      untrashed = true;
      rest = rest.slice('trashed = false'.length);
    } else {
      return undefined;
    }
    if (rest === '') return { properties, untrashed, ...(mimeType === undefined ? {} : { mimeType }) };
    if (!rest.startsWith(' and ')) return undefined;
    rest = rest.slice(' and '.length);
  }
}

function metadataOf(file: StoredFile) {
  return {
    kind: 'drive#file',
    id: file.id,
    name: file.name,
    mimeType: file.mimeType,
    parents: file.parents,
    appProperties: file.appProperties,
    createdTime: file.createdTime,
    version: String(file.version),
    size: String(file.content.length),
    trashed: file.trashed,
  };
}

// multipart/related: the metadata part and the content part, split on the boundary of the header.
function parseMultipart(contentType: string, body: Buffer): { metadata: unknown; content: Buffer } | undefined {
  const boundary = /boundary=([^;]+)/.exec(contentType)?.[1]?.trim();
  if (boundary === undefined) return undefined;
  const text = body.toString('latin1');
  const parts = text.split(`--${boundary}`).slice(1, -1).map((part) => part.replace(/^\r\n/, '').replace(/\r\n$/, ''));
  if (parts.length !== 2) return undefined;
  const split = (part: string) => {
    const at = part.indexOf('\r\n\r\n');
    return at < 0 ? undefined : part.slice(at + 4);
  };
  const meta = split(parts[0]);
  const content = split(parts[1]);
  if (meta === undefined || content === undefined) return undefined;
  try {
    return { metadata: JSON.parse(Buffer.from(meta, 'latin1').toString('utf8')), content: Buffer.from(content, 'latin1') };
  } catch {
    return undefined;
  }
}

/**
 * Starts the stand-in on a free loopback port. `checkToken` says whose a token is (the backend's Google
 * token check in tests of the whole flow); without it the stand-in checks tokens it issued itself.
 * With `tls` it serves HTTPS with that key and certificate.
 */
export async function startDriveStandIn(options: { checkToken?: DriveTokenCheck; tls?: { key: Buffer; cert: Buffer } } = {}): Promise<DriveStandIn> {
  const spaces = new Map<string, Space>();
  const ownTokens = new Map<string, string>();
  const expired = new Set<string>();
  const faults: (DriveFault & { left: number })[] = [];
  const requests: string[] = [];
  let clock = Date.parse('2026-01-01T00:00:00.000Z');
  let changeCounter = 0;
  let origin = '';

  const spaceOf = (accountId: string): Space => {
    let space = spaces.get(accountId);
    if (space === undefined) {
      space = { files: new Map(), changes: [], uploads: new Map() };
      spaces.set(accountId, space);
    }
    return space;
  };
  const record = (space: Space, fileId: string) => space.changes.push({ number: ++changeCounter, fileId });
  // Creation times strictly increase, so "createdTime desc" is the order of writing.
  const nextTime = () => new Date((clock += 1)).toISOString();
  const newId = () => randomBytes(16).toString('base64url');

  const create = (space: Space, metadata: unknown, content: Buffer): StoredFile | string => {
    if (typeof metadata !== 'object' || metadata === null) return 'Invalid metadata';
    const m = metadata as Record<string, unknown>;
    const properties = (m.appProperties ?? {}) as Record<string, unknown>;
    for (const [key, value] of Object.entries(properties)) {
      if (typeof value !== 'string') return 'Invalid property';
      if (Buffer.byteLength(key) + Buffer.byteLength(value) > 124) return 'propertyLengthLimitExceeded';
    }
    if (!Array.isArray(m.parents) || m.parents.length !== 1 || m.parents[0] !== 'appDataFolder') return 'Invalid parents';
    const file: StoredFile = {
      id: newId(),
      name: typeof m.name === 'string' ? m.name : 'Untitled',
      mimeType: typeof m.mimeType === 'string' ? m.mimeType : 'application/octet-stream',
      parents: ['appDataFolder'],
      appProperties: properties as Record<string, string>,
      createdTime: nextTime(),
      version: 1,
      content,
      trashed: false,
    };
    space.files.set(file.id, file);
    record(space, file.id);
    return file;
  };

  const answerCreate = (res: ServerResponse, result: StoredFile | string) => {
    if (typeof result === 'string') {
      if (result === 'propertyLengthLimitExceeded') driveError(res, 400, result, 'The property exceeds the limit.');
      else driveError(res, 400, 'badRequest', result);
      return;
    }
    json(res, { id: result.id, version: String(result.version), createdTime: result.createdTime });
  };

  const handle = async (req: IncomingMessage, res: ServerResponse) => {
    const url = new URL(req.url ?? '/', 'http://stand-in');
    const method = req.method ?? 'GET';
    requests.push(`${method} ${url.pathname}${url.search}`);
    const fault = faults.find((candidate) => candidate.match === undefined || candidate.match.test(`${method} ${url.pathname}`));
    if (fault !== undefined) {
      if (--fault.left <= 0) faults.splice(faults.indexOf(fault), 1);
      await readBody(req);
      driveError(res, fault.status, fault.reason ?? 'backendError', `Stand-in failure ${fault.status}`,
        fault.retryAfter === undefined ? {} : { 'retry-after': fault.retryAfter });
      return;
    }
    const authorization = req.headers.authorization ?? '';
    const token = authorization.startsWith('Bearer ') ? authorization.slice('Bearer '.length) : '';
    const accountId = token === '' || expired.has(token)
      ? undefined
      : options.checkToken !== undefined ? await options.checkToken(token) : ownTokens.get(token);
    if (accountId === undefined) {
      await readBody(req);
      driveError(res, 401, 'authError', 'Invalid Credentials', { 'www-authenticate': 'Bearer realm="https://accounts.google.com/"' });
      return;
    }
    const space = spaceOf(accountId);
    const path = url.pathname;
    const body = await readBody(req);

    if (method === 'GET' && path === '/drive/v3/changes/startPageToken') {
      json(res, { kind: 'drive#startPageToken', startPageToken: String(changeCounter + 1) });
      return;
    }
    if (method === 'GET' && path === '/drive/v3/changes') {
      const from = Number(url.searchParams.get('pageToken'));
      if (!Number.isInteger(from) || from < 1) {
        driveError(res, 400, 'invalid', 'Invalid Value', {});
        return;
      }
      const size = Math.min(Number(url.searchParams.get('pageSize') ?? DEFAULT_PAGE) || DEFAULT_PAGE, MAX_PAGE);
      const pending = space.changes.filter((change) => change.number >= from);
      const page = pending.slice(0, size);
      const changes = page.map((change) => {
        const file = space.files.get(change.fileId);
        return file === undefined
          ? { kind: 'drive#change', removed: true, fileId: change.fileId }
          : { kind: 'drive#change', removed: false, fileId: change.fileId, file: metadataOf(file) };
      });
      const more = pending.length > page.length;
      json(res, {
        kind: 'drive#changeList',
        changes,
        ...(more ? { nextPageToken: String(page[page.length - 1].number + 1) } : { newStartPageToken: String(changeCounter + 1) }),
      });
      return;
    }
    if (method === 'GET' && path === '/drive/v3/files') {
      if (url.searchParams.get('spaces') !== 'appDataFolder') {
        driveError(res, 403, 'insufficientScopes', 'The granted scopes do not give access to all of the requested spaces.');
        return;
      }
      const query = parseDriveQuery(url.searchParams.get('q') ?? '');
      if (query === undefined) {
        driveError(res, 400, 'invalid', 'Invalid Value');
        return;
      }
      const size = Math.min(Number(url.searchParams.get('pageSize') ?? DEFAULT_PAGE) || DEFAULT_PAGE, MAX_PAGE);
      const offset = Number(url.searchParams.get('pageToken') ?? '0');
      const matching = [...space.files.values()]
        .filter((file) => (!query.untrashed || !file.trashed) && query.properties.every(([key, value]) => file.appProperties[key] === value)
          && (query.mimeType === undefined || file.mimeType === query.mimeType))
        .sort((a, b) => (url.searchParams.get('orderBy') === 'createdTime desc' ? b.createdTime.localeCompare(a.createdTime) : a.createdTime.localeCompare(b.createdTime)));
      const page = matching.slice(offset, offset + size);
      json(res, {
        kind: 'drive#fileList',
        files: page.map(metadataOf),
        ...(offset + size < matching.length ? { nextPageToken: String(offset + size) } : {}),
      });
      return;
    }
    const fileMatch = /^\/drive\/v3\/files\/([^/]+)$/.exec(path);
    if (fileMatch !== null) {
      const file = space.files.get(decodeURIComponent(fileMatch[1]));
      if (file === undefined) {
        driveError(res, 404, 'notFound', `File not found: ${fileMatch[1]}.`);
        return;
      }
      if (method === 'GET' && url.searchParams.get('alt') === 'media') {
        res.writeHead(200, { 'content-type': file.mimeType, 'content-length': String(file.content.length) });
        res.end(file.content);
        return;
      }
      if (method === 'GET') {
        json(res, metadataOf(file));
        return;
      }
      if (method === 'DELETE') {
        space.files.delete(file.id);
        record(space, file.id);
        res.writeHead(204).end();
        return;
      }
    }
    if (method === 'POST' && path === '/upload/drive/v3/files') {
      const type = url.searchParams.get('uploadType');
      if (type === 'multipart') {
        const parsed = parseMultipart(req.headers['content-type'] ?? '', body);
        if (parsed === undefined) {
          driveError(res, 400, 'badContent', 'Malformed multipart body.');
          return;
        }
        answerCreate(res, create(space, parsed.metadata, parsed.content));
        return;
      }
      if (type === 'resumable') {
        let metadata: unknown;
        try {
          metadata = JSON.parse(body.toString('utf8'));
        } catch {
          driveError(res, 400, 'parseError', 'Parse Error');
          return;
        }
        const length = Number(req.headers['x-upload-content-length']);
        const uploadId = newId();
        space.uploads.set(uploadId, { metadata: metadata as StoredFile, length });
        res.writeHead(200, { location: `${origin}/upload/drive/v3/files?uploadType=resumable&upload_id=${uploadId}`, 'content-length': '0' });
        res.end();
        return;
      }
    }
    if (method === 'PUT' && path === '/upload/drive/v3/files') {
      const upload = space.uploads.get(url.searchParams.get('upload_id') ?? '');
      if (upload === undefined) {
        driveError(res, 404, 'notFound', 'Upload session not found.');
        return;
      }
      if (Number.isFinite(upload.length) && upload.length !== body.length) {
        driveError(res, 400, 'badContent', 'The uploaded length does not match the announced length.');
        return;
      }
      space.uploads.delete(url.searchParams.get('upload_id') ?? '');
      const result = create(space, upload.metadata, body);
      if (typeof result !== 'string') result.mimeType = req.headers['content-type'] ?? result.mimeType;
      answerCreate(res, result);
      return;
    }
    driveError(res, 404, 'notFound', 'Not Found');
  };

  const listener = (req: IncomingMessage, res: ServerResponse) => {
    // Drive answers pages of other origins (the shell's own scheme) as CORS asks, preflights included.
    const pageOrigin = req.headers.origin;
    if (pageOrigin !== undefined) {
      res.setHeader('access-control-allow-origin', pageOrigin);
      res.setHeader('access-control-expose-headers', 'location, retry-after');
      res.setHeader('vary', 'Origin');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE',
          'access-control-allow-headers': req.headers['access-control-request-headers'] ?? 'authorization, content-type',
          'access-control-max-age': '600',
        });
        res.end();
        return;
      }
    }
    handle(req, res).catch((error: unknown) => {
      if (!res.headersSent) driveError(res, 500, 'backendError', String(error));
      else res.destroy();
    });
  };
  const server: Server = options.tls === undefined ? createServer(listener) : createTlsServer(options.tls, listener);
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', () => resolve()));
  const address = server.address();
  const port = typeof address === 'object' && address !== null ? address.port : 0;
  origin = `${options.tls === undefined ? 'http' : 'https'}://127.0.0.1:${port}`;

  return {
    origin,
    requests,
    issueToken(accountId) {
      const token = `ya29.stand-in-${newId()}`;
      ownTokens.set(token, accountId);
      return token;
    },
    expireToken: (token) => void expired.add(token),
    fail: (fault) => void faults.push({ ...fault, left: fault.times ?? 1 }),
    files: (accountId) => [...spaceOf(accountId).files.values()]
      .sort((a, b) => b.createdTime.localeCompare(a.createdTime))
      .map(({ id, name, mimeType, appProperties, content }) => ({ id, name, mimeType, appProperties, content })),
    putFile(accountId, file) {
      const created = create(spaceOf(accountId), { ...file, parents: ['appDataFolder'] }, Buffer.from(file.content));
      if (typeof created === 'string') throw new Error(created);
      return created.id;
    },
    stop: () => new Promise<void>((resolve) => {
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}
