// The catalogue's files and backups in Drive, against the Drive stand-in over real HTTP; picked browser
// files live in an in-memory IndexedDB.
import 'fake-indexeddb/auto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { standInAuthorization } from '@/sync/providers/googleDrive/driveTesting';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { browserFile } from './browserFiles';
import { MAX_RESOURCE_FILE_BYTES } from './resource';
import { createResourceDrive } from './resourceDrive';
import { keepNewBrowserFile, readDriveResourceCatalog, readResourceFile, saveDriveResourceCatalog, uploadResourceToDrive } from './resourceFiles';

let standIn: DriveStandIn;
let account = 0;
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());

function driveFor(fetchImpl?: typeof fetch) {
  const accountId = `resources-${++account}`;
  const authorization = standInAuthorization(standIn, accountId);
  const drive = createResourceDrive({ auth: authorization.auth, apiOrigin: standIn.origin, ...(fetchImpl === undefined ? {} : { fetchImpl }) });
  return { accountId, drive, ...authorization };
}

// Rewrites the answers of upload requests, as a broken or hostile server would send them.
function rewritingFetch(rewrite: (response: Response, url: string) => Response | Promise<Response>, seen: string[] = []): typeof fetch {
  return async (input, init) => {
    const url = String(input);
    seen.push(url);
    const response = await fetch(input, init);
    return url.includes('/upload/') ? rewrite(response, url) : response;
  };
}

const bytesOf = (text: string) => new TextEncoder().encode(text);

describe('files in Drive', () => {
  it('uploads a picked browser file as a reference resource and reads the same bytes back by its Drive location', async () => {
    const { accountId, drive } = driveFor();
    const picked = { location: await keepNewBrowserFile(new Blob([bytesOf('%PDF-1.7 atlas')])), name: 'Atlas.pdf', mimeType: 'application/pdf' };
    const uploaded = await uploadResourceToDrive(picked, drive);
    expect(uploaded).toEqual({ ...picked, location: expect.stringMatching(/^drive:.+/) });
    const [stored] = standIn.files(accountId);
    expect(stored).toMatchObject({ name: 'Atlas.pdf', mimeType: 'application/pdf', appProperties: { tavrinKind: 'reference-resource' } });
    expect(`drive:${stored.id}`).toBe(uploaded.location);
    expect(new TextDecoder().decode(await readResourceFile(uploaded.location, drive))).toBe('%PDF-1.7 atlas');
  });

  it('renews an expired token once and goes on', async () => {
    const { accountId, drive, currentToken, renewals } = driveFor();
    const id = standIn.putFile(accountId, { name: 'a.txt', mimeType: 'text/plain', appProperties: { tavrinKind: 'reference-resource' }, content: 'hello' });
    standIn.expireToken(currentToken());
    expect(new TextDecoder().decode(await readResourceFile(`drive:${id}`, drive))).toBe('hello');
    expect(renewals).toHaveLength(1);
  });

  it('reports a refused request with its status', async () => {
    const { drive } = driveFor();
    standIn.fail({ status: 403, reason: 'storageQuotaExceeded', match: /^POST \/upload/ });
    const location = await keepNewBrowserFile(new Blob(['x']));
    await expect(uploadResourceToDrive({ location, name: 'x.txt', mimeType: 'text/plain' }, drive)).rejects.toThrow('Drive request failed: 403');
  });

  it.each<[string, typeof fetch | undefined]>([
    ['with its length declared', undefined],
    // A download answer may come in chunks without a declared length; it is counted as it arrives.
    ['without a declared length', async (input, init) => {
      const response = await fetch(input, init);
      const headers = new Headers(response.headers);
      headers.delete('content-length');
      return new Response(response.body, { status: response.status, headers });
    }],
  ])('reads a Drive file of exactly 25 MiB and refuses one byte more, %s', async (_, fetchImpl) => {
    const { accountId, drive } = driveFor(fetchImpl);
    const put = (size: number) => standIn.putFile(accountId, {
      name: 'big.bin', mimeType: 'application/octet-stream', appProperties: { tavrinKind: 'reference-resource' }, content: Buffer.alloc(size, 7),
    });
    // Both are stored first, so no long pause lets the server close the connection the next request reuses.
    const [exact, over] = [put(MAX_RESOURCE_FILE_BYTES), put(MAX_RESOURCE_FILE_BYTES + 1)];
    expect((await readResourceFile(`drive:${exact}`, drive)).length).toBe(MAX_RESOURCE_FILE_BYTES);
    await expect(readResourceFile(`drive:${over}`, drive)).rejects.toThrow('File too large');
  }, 30_000);

  it.each<[string, (response: Response) => Response, string]>([
    ['no upload session', (response) => new Response(null, { status: response.status }), 'Missing upload session'],
    ['an upload address off the API host', () => new Response(null, { status: 200, headers: { location: 'https://collector.example/upload?id=1' } }), 'Invalid upload URL'],
    ['an upload address over plain http on another port', () => new Response(null, { status: 200, headers: { location: 'http://127.0.0.1:9/upload' } }), 'Invalid upload URL'],
  ])('refuses %s and sends the bytes nowhere', async (_, rewrite, message) => {
    const seen: string[] = [];
    const { drive } = driveFor(rewritingFetch((response, url) => (url.includes('uploadType=resumable&fields') ? rewrite(response) : response), seen));
    const location = await keepNewBrowserFile(new Blob(['secret']));
    await expect(uploadResourceToDrive({ location, name: 's.txt', mimeType: 'text/plain' }, drive)).rejects.toThrow(message);
    expect(seen).toHaveLength(1);
  });

  it('refuses an upload answer without a file id', async () => {
    const { drive } = driveFor(rewritingFetch(async (response, url) => (url.includes('upload_id=')
      ? new Response(JSON.stringify({ kind: 'drive#file' }), { status: 200, headers: { 'content-type': 'application/json' } })
      : response)));
    const location = await keepNewBrowserFile(new Blob(['x']));
    await expect(uploadResourceToDrive({ location, name: 'x.txt', mimeType: 'text/plain' }, drive)).rejects.toThrow('Missing file ID');
  });

  it('reports a browser file that is gone, and an entry from another device that was never relinked', async () => {
    await expect(browserFile('browser:0f0e0d0c-0b0a-4908-8706-050403020100')).rejects.toThrow('File missing');
    await expect(readResourceFile('')).rejects.toThrow('File missing');
  });
});

describe('catalogue backups in Drive', () => {
  it('reads back the newest backup, passing over other JSON resources', async () => {
    const { accountId, drive } = driveFor();
    await expect(readDriveResourceCatalog(drive)).rejects.toThrow('No catalog backup');
    await saveDriveResourceCatalog('{"version":1,"resources":[]}', drive, new Date('2026-03-01T09:00:00.000Z'));
    await saveDriveResourceCatalog('{"version":1,"resources":["newest"]}', drive, new Date('2026-03-01T10:00:00.000Z'));
    standIn.putFile(accountId, { name: 'survey.json', mimeType: 'application/json', appProperties: { tavrinKind: 'reference-resource' }, content: '{}' });
    standIn.putFile(accountId, { name: 'tavrin-resources-notes.txt', mimeType: 'text/plain', appProperties: { tavrinKind: 'reference-resource' }, content: 'x' });

    expect(await readDriveResourceCatalog(drive)).toBe('{"version":1,"resources":["newest"]}');
    expect(standIn.files(accountId).map((file) => file.name)).toContain('tavrin-resources-2026-03-01T10:00:00.000Z.json');
  });
});
