// The Google Drive provider against the Drive stand-in over real HTTP; every test works in an account
// of its own.
import fc from 'fast-check';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { sha256Hex } from '@/storage/randomness';
import { type DriveStandIn, startDriveStandIn } from '@/testing/driveStandIn';
import { SyncError } from '../../errors';
import { DRIVE_ENTITY_MIME, DRIVE_RECOVERY_MIME } from './driveFiles';
import { driveEntity as entity, driveProviderOver } from './driveTesting';
import { GoogleDriveSyncProvider } from './GoogleDriveSyncProvider';

// Thousands of HTTP requests in the paging test take a while on a loaded machine.
vi.setConfig({ testTimeout: 60_000 });

let standIn: DriveStandIn;
let account = 0;
let accountId = '';
beforeAll(async () => {
  standIn = await startDriveStandIn();
});
afterAll(() => standIn.stop());
beforeEach(() => {
  accountId = `drive-account-${++account}`;
});

const device = () => driveProviderOver(standIn, accountId);

async function failure(promise: Promise<unknown>): Promise<SyncError> {
  const error = await promise.then(() => undefined, (caught: unknown) => caught);
  expect(error).toBeInstanceOf(SyncError);
  return error as SyncError;
}

// An entity file as another client wrote it.
const putEntity = (envelope: unknown, properties: Record<string, string>) =>
  standIn.putFile(accountId, {
    name: 'entity.json', mimeType: DRIVE_ENTITY_MIME, appProperties: { tavrinKind: 'sync-entity', ...properties },
    content: typeof envelope === 'string' ? envelope : JSON.stringify(envelope),
  });

const recovery = (extra: Record<string, unknown> = {}) => ({
  version: 1, userId: 'user-1', displayUid: '12345678', libraryId: 'library-1', provider: 'google-drive',
  recoverySecret: 's'.repeat(43), createdAt: '2026-03-01T09:00:00.000Z', ...extra,
});

describe('entities', () => {
  it('a first pull lists every version by updatedAt then changeId with the cursor read first; later pulls bring only what changed since', async () => {
    const { provider } = device();
    await provider.push(entity('b', 'change-2', { updatedAt: '2026-03-02T00:00:00.000Z' }));
    await provider.push(entity('a', 'change-b', { updatedAt: '2026-03-01T00:00:00.000Z' }));
    await provider.push(entity('c', 'change-a', { updatedAt: '2026-03-01T00:00:00.000Z' }));
    const first = await provider.pull();
    expect(first.changes.map((change) => change.entity.changeId)).toEqual(['change-a', 'change-b', 'change-2']);
    expect(first.hasMore).toBeUndefined();
    expect(first.nextCursor).toMatch(/^\d+$/);

    const pushed = await provider.push(entity('a', 'change-3'), first.changes[1].providerVersion);
    const second = await provider.pull(first.nextCursor);
    expect(second.changes).toEqual([{ entity: entity('a', 'change-3'), providerVersion: pushed.providerVersion, baseProviderVersion: first.changes[1].providerVersion }]);
    expect(second.nextCursor).not.toBe(first.nextCursor);
    expect((await provider.pull(second.nextCursor)).changes).toEqual([]);
  });

  it('pushing a change stored before writes nothing and answers the stored file, also for a 120-character change id', async () => {
    const { provider } = device();
    const longChange = 'x'.repeat(120);
    const first = await provider.push(entity('doc', longChange));
    const files = standIn.files(accountId);
    expect(files).toHaveLength(1);
    expect(files[0].appProperties).toEqual({ tavrinKind: 'sync-entity', tavrinEntityId: 'doc', tavrinChangeHash: await sha256Hex(longChange) });
    expect(files[0].name).toBe(`entity-doc-${longChange}.json`);
    expect(await provider.push(entity('doc', longChange))).toEqual(first);
    expect(standIn.files(accountId)).toHaveLength(1);
  });

  it('an expected version that is no longer the newest is a conflict; without one a further head is written', async () => {
    const { provider } = device();
    const first = await provider.push(entity('doc', 'one'));
    await provider.push(entity('doc', 'two'), first.providerVersion);
    const conflict = await failure(provider.push(entity('doc', 'three'), `${first.providerVersion}@4`));
    expect([conflict.code, conflict.message]).toEqual(['conflict', 'Google Drive data changed since it was last read']);
    await provider.push(entity('doc', 'three'));
    expect((await provider.readCurrent('doc'))?.entity.changeId).toBe('three');
    expect(await provider.readCurrent('missing')).toBeUndefined();
  });

  it('refuses an entity newer than schema 1 and one larger than the limit', async () => {
    const { provider } = device();
    expect((await failure(provider.push(entity('doc', 'new', { schemaVersion: 2 })))).code).toBe('unsupported-version');
    const small = new GoogleDriveSyncProvider(device().auth, { apiOrigin: standIn.origin, maxEntityBytes: 300 });
    const large = await failure(small.push(entity('doc', 'big', { payload: 'p'.repeat(400) })));
    expect([large.code, large.message]).toEqual(['object-too-large', 'The sync entity exceeds the configured upload limit']);
    expect(() => new GoogleDriveSyncProvider(device().auth, { maxEntityBytes: 0 })).toThrow('Maximum entity size must be positive');
  });

  it.each([
    ['not JSON', '{', {}, 'Remote sync data is not valid JSON'],
    ['a wrong envelope version', { envelopeVersion: 3, entity: entity('d', 'c') }, {}, 'Remote sync envelope version is invalid'],
    ['a base version that is no string', { envelopeVersion: 2, entity: entity('d', 'c'), baseProviderVersion: 4 }, {}, 'Remote sync envelope has an invalid base version'],
    ['an entity that is no object', { envelopeVersion: 2, entity: [] }, {}, 'Remote sync entity is not an object'],
    ['revision 0', { envelopeVersion: 2, entity: entity('d', 'c', { revision: 0 }) }, {}, 'Remote sync entity has invalid version fields'],
    ['an empty change id', { envelopeVersion: 2, entity: entity('d', '') }, {}, 'Remote sync entity is missing required fields'],
    ['a tombstone that is no string', { envelopeVersion: 1, entity: { ...entity('d', 'c'), deletedAt: 5 } }, {}, 'Remote sync entity has an invalid tombstone'],
    ['properties naming another entity', { envelopeVersion: 2, entity: entity('d', 'c') }, { tavrinEntityId: 'other' }, 'Drive entity metadata does not match its contents'],
    ['a change hash of another change', { envelopeVersion: 2, entity: entity('d', 'c') }, { tavrinChangeHash: 'f'.repeat(64) }, 'Drive entity metadata does not match its contents'],
  ])('a remote file with %s is corrupt data', async (_name, envelope, properties, message) => {
    putEntity(envelope, properties);
    const error = await failure(device().provider.pull());
    expect([error.code, error.message]).toEqual(['corrupt-remote-data', message]);
  });

  it('a base version is read without its "@" suffix', async () => {
    putEntity({ envelopeVersion: 1, entity: entity('d', 'c'), baseProviderVersion: 'file-9@17' }, { tavrinEntityId: 'd' });
    expect((await device().provider.pull()).changes[0].baseProviderVersion).toBe('file-9');
  });

  it('what one device pushes another reads back unchanged, for any ids and bodies', async () => {
    const text = fc.string({ unit: 'binary', minLength: 1, maxLength: 90 });
    await fc.assert(fc.asyncProperty(text, text, fc.string({ unit: 'binary' }), async (id, change, body) => {
      const written = entity(id, change, { payload: { body } });
      const { providerVersion } = await device().provider.push(written);
      const read = await device().provider.readCurrent(id);
      expect(read).toEqual({ entity: written, providerVersion });
      expect((await device().provider.push(written)).providerVersion).toBe(providerVersion);
    }), { numRuns: 25 });
  });
});

describe('paging', () => {
  it('a first pull follows file list pages past 1000 files, and a cursor pull follows change pages', async () => {
    for (let index = 0; index < 1003; index += 1) {
      putEntity({ envelopeVersion: 2, entity: entity(`e-${index}`, `c-${String(index).padStart(4, '0')}`) }, { tavrinEntityId: `e-${index}` });
    }
    const { provider } = device();
    standIn.requests.length = 0;
    const first = await provider.pull();
    expect(first.changes).toHaveLength(1003);
    const listings = standIn.requests.filter((line) => line.startsWith('GET /drive/v3/files?'));
    expect(listings).toHaveLength(2);
    expect(new URL(`http://x${listings[1].slice(4)}`).searchParams.get('pageToken')).toBe('1000');

    for (let index = 0; index < 1002; index += 1) {
      putEntity({ envelopeVersion: 2, entity: entity(`f-${index}`, `d-${index}`) }, { tavrinEntityId: `f-${index}` });
    }
    standIn.requests.length = 0;
    const next = await provider.pull(first.nextCursor);
    expect(next.changes.map((change) => change.entity.entityId)).toEqual(Array.from({ length: 1002 }, (_, index) => `f-${index}`));
    expect(standIn.requests.filter((line) => line.startsWith('GET /drive/v3/changes?'))).toHaveLength(2);
  });

  it('removed and trashed files and files of other kinds are left out of a cursor pull', async () => {
    const { provider } = device();
    const first = await provider.pull();
    const kept = await provider.push(entity('kept', 'k'));
    const gone = await provider.push(entity('gone', 'g'));
    standIn.putFile(accountId, { name: 'x', mimeType: 'image/png', appProperties: { tavrinKind: 'sync-blob', tavrinBlobHash: 'h' }, content: 'x' });
    await fetch(`${standIn.origin}/drive/v3/files/${gone.providerVersion}`, { method: 'DELETE', headers: { authorization: `Bearer ${standIn.issueToken(accountId)}` } });
    const next = await provider.pull(first.nextCursor);
    expect(next.changes.map((change) => change.providerVersion)).toEqual([kept.providerVersion]);
  });
});

describe('error answers', () => {
  it.each([
    [{ status: 412 }, 'conflict', 'Google Drive data changed concurrently', undefined],
    [{ status: 413 }, 'object-too-large', 'The sync entity is too large for Google Drive', undefined],
    [{ status: 429, retryAfter: '3' }, 'rate-limited', 'Google Drive rate limit exceeded', 3000],
    [{ status: 403, reason: 'userRateLimitExceeded', retryAfter: '7' }, 'rate-limited', 'Google Drive rate limit exceeded', 7000],
    [{ status: 403, reason: 'rateLimitExceeded' }, 'rate-limited', 'Google Drive rate limit exceeded', undefined],
    [{ status: 403, reason: 'storageQuotaExceeded' }, 'quota-exceeded', 'Google Drive storage quota is full', undefined],
    [{ status: 403, reason: 'activeItemCreationLimitExceeded' }, 'quota-exceeded', 'Google Drive storage quota is full', undefined],
    [{ status: 403, reason: 'accessNotConfigured' }, 'provider-unavailable', 'Google Drive API is not enabled for this Google Cloud project', undefined],
    [{ status: 403, reason: 'serviceDisabled' }, 'provider-unavailable', 'Google Drive API is not enabled for this Google Cloud project', undefined],
    [{ status: 400, reason: 'propertyLengthLimitExceeded' }, 'object-too-large', 'Google Drive metadata exceeds its property length limit', undefined],
    [{ status: 403, reason: 'insufficientPermissions' }, 'permission-revoked', 'Google Drive permission is unavailable', undefined],
    [{ status: 503, retryAfter: '2' }, 'provider-unavailable', 'Google Drive is temporarily unavailable', 2000],
    [{ status: 404, reason: 'notFound' }, 'provider-unavailable', 'Google Drive request failed with status 404 (notFound)', undefined],
  ])('%o is %s', async (fault, code, message, wait) => {
    standIn.fail(fault);
    const error = await failure(device().provider.pull());
    expect([error.code, error.message, error.retryAfterMs]).toEqual([code, message, wait]);
  });

  it('a 401 is retried once with a renewed token; a second 401 is "authentication-required"', async () => {
    const first = device();
    standIn.expireToken(first.currentToken());
    await first.provider.pull();
    expect(first.renewals).toHaveLength(1);

    const second = device();
    standIn.fail({ status: 401, times: 2 });
    const error = await failure(second.provider.pull());
    expect([error.code, error.message]).toEqual(['authentication-required', 'Google authentication is required']);
    expect(second.renewals).toHaveLength(1);
  });

  it('an answer that is not JSON is corrupt data; an unreachable host is "network-unavailable"', async () => {
    const fake = new GoogleDriveSyncProvider(device().auth, {
      apiOrigin: standIn.origin,
      fetch: async () => new Response('<html>', { status: 200 }),
    });
    expect((await failure(fake.pull())).message).toBe('Google Drive returned invalid JSON');
    const closed = await startDriveStandIn();
    await closed.stop();
    const unreachable = new GoogleDriveSyncProvider(device().auth, { apiOrigin: closed.origin });
    const error = await failure(unreachable.pull());
    expect([error.code, error.message]).toEqual(['network-unavailable', 'Google Drive could not be reached']);
  });
});

describe('attachments', () => {
  const bytes = new TextEncoder().encode('picture bytes');
  const blob = async () => ({ contentHash: await sha256Hex(bytes), mimeType: 'image/png', byteSize: bytes.length, bytes });

  it('uploads once per hash through a resumable upload, reads back checked and deletes every copy', async () => {
    const { provider } = device();
    const attachment = await blob();
    await provider.pushBlob(attachment);
    await provider.pushBlob(attachment);
    expect(standIn.files(accountId).map((file) => [file.name, file.mimeType])).toEqual([[`blob-${attachment.contentHash}`, 'image/png']]);
    expect(await provider.pullBlob(attachment.contentHash)).toEqual(attachment);
    await provider.deleteBlob(attachment.contentHash);
    expect(await provider.pullBlob(attachment.contentHash)).toBeUndefined();
  });

  it('the byte upload is sent again with a renewed token after a 401', async () => {
    const fixture = device();
    standIn.fail({ status: 401, match: /^PUT / });
    await fixture.provider.pushBlob(await blob());
    expect(fixture.renewals).toHaveLength(1);
  });

  it('refuses bytes that do not match their manifest, and downloaded bytes of another hash', async () => {
    const { provider } = device();
    const attachment = await blob();
    expect((await failure(provider.pushBlob({ ...attachment, byteSize: 3 }))).code).toBe('object-too-large');
    expect((await failure(provider.pushBlob({ ...attachment, contentHash: 'a'.repeat(64) }))).code).toBe('corrupt-remote-data');
    standIn.putFile(accountId, { name: 'x', mimeType: 'image/png', appProperties: { tavrinKind: 'sync-blob', tavrinBlobHash: 'b'.repeat(64) }, content: 'other' });
    expect((await failure(provider.pullBlob('b'.repeat(64)))).message).toBe('Downloaded attachment failed integrity validation');
  });
});

describe('library recovery', () => {
  it('a written record replaces the ones before it and reads back', async () => {
    const { provider } = device();
    expect(await provider.readLibraryRecovery()).toBeUndefined();
    await provider.writeLibraryRecovery(recovery());
    await provider.writeLibraryRecovery(recovery({ libraryId: 'library-2' }));
    expect(await provider.readLibraryRecovery()).toEqual(recovery({ libraryId: 'library-2' }));
    expect(standIn.files(accountId)).toHaveLength(1);
  });

  it.each([
    ['a display code starting with 0', recovery({ displayUid: '01234567' })],
    ['a seven-digit display code', recovery({ displayUid: '1234567' })],
    ['another provider', recovery({ provider: 'icloud' })],
  ])('refuses a record with %s', async (_name, record) => {
    const error = await failure(device().provider.writeLibraryRecovery(record));
    expect([error.code, error.message]).toEqual(['corrupt-remote-data', 'Drive returned an invalid Tavrin library recovery record']);
  });

  it.each([
    ['another file type', 'application/json', JSON.stringify(recovery()), 'Drive returned an invalid Tavrin library recovery file type'],
    ['text that is not JSON', DRIVE_RECOVERY_MIME, '{', 'Drive returned invalid Tavrin library recovery JSON'],
  ])('reading a recovery file of %s is corrupt data', async (_name, mimeType, content, message) => {
    standIn.putFile(accountId, { name: 'r', mimeType, appProperties: { tavrinKind: 'library-recovery' }, content });
    expect((await failure(device().provider.readLibraryRecovery())).message).toBe(message);
  });
});
