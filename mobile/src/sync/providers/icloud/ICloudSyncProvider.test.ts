// The iCloud provider against the emulated CloudKit database, through the real `cloudkit_request` command
// body and bridge; every test works in an account of its own.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { sha256Hex } from '@/storage/randomness';
import { type CloudKitCommandServer, startCloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import { CLOUDKIT_ASSET_PREFIX, TAVRIN_SYNC_ZONE, encodeBase64 } from '../../cloudkit';
import type { AttachmentBlob, SyncEntity } from '../../providerContract';
import { ICLOUD_ANCESTORS, ICLOUD_INLINE_BYTES } from './icloudEnvelope';
import { ICLOUD_ASSET_CURSOR, entityRecordName, iCloudEnabledKey, toCloudKitDateString } from './ICloudSyncProvider';
import { TEST_CONTAINER, iCloudProviderOver } from './icloudTesting';
import { testSyncEntity } from '../../fixtures/syncEntity';

let server: CloudKitCommandServer;
let account = 0;
beforeAll(() => {
  server = startCloudKitCommandServer();
});
afterAll(() => server.stop());
beforeEach(async () => {
  account += 1;
  await server.setEnvironment({ TAVRIN_CLOUDKIT_USER: `user-${account}`, TAVRIN_CLOUDKIT_FAULTS: null, TAVRIN_CLOUDKIT_ACCOUNT_STATUS: null, TAVRIN_CODESIGN: null });
});

const entity = testSyncEntity;

// A connected provider of a device of the current account.
async function device() {
  const fixture = iCloudProviderOver(server);
  await fixture.provider.connect();
  return fixture;
}

// Every remote change from the beginning of the zone's history, following the pages.
async function pullAll(provider: Awaited<ReturnType<typeof device>>['provider'], cursor?: string) {
  const changes = [];
  let next = cursor;
  for (;;) {
    const page = await provider.pull(next);
    changes.push(...page.changes);
    next = page.nextCursor ?? next;
    if (page.hasMore !== true) return { changes, cursor: next };
  }
}

async function blob(text: string): Promise<AttachmentBlob> {
  const bytes = new TextEncoder().encode(text);
  return { contentHash: await sha256Hex(bytes), mimeType: 'image/png', byteSize: bytes.length, bytes };
}

describe('connection', () => {
  it('connects an available account, creating the zone, and disconnects without touching the cloud', async () => {
    const { provider, preferences, operations } = iCloudProviderOver(server);
    expect(await provider.getConnectionStatus()).toEqual({ kind: 'disconnected' });
    const connected = await provider.connect();
    expect(connected).toEqual({ kind: 'connected', accountId: expect.stringMatching(/\S/) });
    expect(operations).toEqual(['accountStatus', 'userRecordID', 'createZone']);
    expect(preferences.entries.get(iCloudEnabledKey(TEST_CONTAINER))).toBe('true');
    expect(await provider.getConnectionStatus()).toEqual(connected);

    await provider.disconnect();
    expect(preferences.entries.get(iCloudEnabledKey(TEST_CONTAINER))).toBe('false');
    expect(await provider.getConnectionStatus()).toEqual({ kind: 'disconnected' });
    await expect(provider.pull()).rejects.toMatchObject({ code: 'authentication-required', message: 'Connect iCloud before synchronizing' });
  });

  it('asks an account without iCloud to act, and every operation to connect first', async () => {
    const { provider } = await device();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_ACCOUNT_STATUS: 'noAccount' });
    expect(await provider.getConnectionStatus()).toEqual({ kind: 'action-required', reason: 'authentication-required' });
    await expect(provider.push(entity('doc-1', 'c1'))).rejects.toMatchObject({ code: 'authentication-required', message: 'Connect iCloud before synchronizing' });
    await expect(iCloudProviderOver(server).provider.connect()).rejects.toMatchObject({
      code: 'authentication-required', message: 'Sign in to iCloud in Apple device settings',
    });
  });

  it('asks three times, about 3 s apart in all, while the status cannot be determined', async () => {
    const { provider, waits, operations } = iCloudProviderOver(server, { connected: true });
    await server.setEnvironment({ TAVRIN_CLOUDKIT_ACCOUNT_STATUS: 'couldNotDetermine' });
    await expect(provider.getConnectionStatus()).rejects.toMatchObject({
      name: 'SyncError', code: 'provider-unavailable', message: 'iCloud account status: couldNotDetermine',
    });
    expect(operations).toEqual(['accountStatus', 'accountStatus', 'accountStatus']);
    expect(waits).toEqual([1000, 2000]);
  });

  it('cannot subscribe on the desktop, which connect ignores', async () => {
    const { provider } = await device();
    await expect(provider.subscribeToRemoteChanges(() => {})).rejects.toMatchObject({
      code: 'provider-unavailable', message: 'macOS uses foreground CloudKit polling',
    });
  });

  it('says the build has no iCloud outside the Mac shell', async () => {
    const { provider, client } = iCloudProviderOver(server);
    (client as unknown as { nativeModule: () => boolean }).nativeModule = () => false;
    expect(provider.isAvailable()).toBe(false);
    await expect(provider.connect()).rejects.toMatchObject({ code: 'provider-unavailable', message: 'This build does not include iCloud support' });
  });
});

describe('entity records', () => {
  it('stores one record per entity, named by the hash of its id, and reads it back from the change feed', async () => {
    const { provider, client } = await device();
    const written = entity('doc-1', 'c1');
    const pushed = await provider.push(written);
    const record = await client.fetchRecord('TavrinSyncEntity', await entityRecordName('doc-1'));
    expect(record.recordName).toBe(`entity-${await sha256Hex('doc-1')}`);
    expect(record.fields).toEqual({
      envelope: { type: 'string', value: JSON.stringify(written) },
      updatedAt: { type: 'date', value: '2026-03-01T09:05:00Z' },
    });
    expect(pushed).toEqual({ changeId: 'c1', providerVersion: record.changeTag });

    const page = await provider.pull();
    expect(page.changes).toEqual([{ entity: written, providerVersion: record.changeTag }]);
    expect(page.nextCursor).toMatch(new RegExp(`^${ICLOUD_ASSET_CURSOR}.`));
    expect('hasMore' in page).toBe(false);
    expect((await provider.pull(page.nextCursor)).changes).toEqual([]);
  });

  it('answers a change it holds already without writing, with or without an expected version', async () => {
    const { provider, operations } = await device();
    const first = await provider.push(entity('doc-1', 'c1'));
    operations.length = 0;
    expect(await provider.push(entity('doc-1', 'c1'))).toEqual(first);
    expect(await provider.push(entity('doc-1', 'c1'), 'stale-tag')).toEqual(first);
    expect(operations).not.toContain('saveRecords');
  });

  it.each([
    ['no expected version over a stored record', 'doc-1', undefined, 'iCloud data changed concurrently'],
    ['an expected version that is not the stored one', 'doc-1', 'stale-tag', 'iCloud data changed concurrently'],
    ['an expected version for a record that does not exist', 'doc-2', 'some-tag', 'The expected iCloud record no longer exists'],
  ])('refuses %s as a conflict', async (_, id, expected, message) => {
    const { provider } = await device();
    await provider.push(entity('doc-1', 'c1'));
    await expect(provider.push(entity(id, 'c2'), expected)).rejects.toMatchObject({ name: 'SyncError', code: 'conflict', message });
  });

  it('writes over the expected version and refuses a newer schema', async () => {
    const { provider } = await device();
    const first = await provider.push(entity('doc-1', 'c1'));
    const second = await provider.push(entity('doc-1', 'c2', 'edited', { revision: 2 }), first.providerVersion);
    expect(second.providerVersion).not.toBe(first.providerVersion);
    expect((await provider.pull()).changes.map((change) => change.entity.changeId)).toEqual(['c2']);
    await expect(provider.push(entity('doc-3', 'c3', 'x', { schemaVersion: 2 }))).rejects.toMatchObject({ code: 'unsupported-version' });
  });

  it('keeps a large entity in an asset from then on, read whole through the feed', async () => {
    const { provider, client } = await device();
    // A document whose editor draft makes its text `length` bytes long; the draft stays out of the projection.
    const drafted = (change: string, length: number, revision = 1): SyncEntity => {
      const probe = entity('big', change, 'body', { revision });
      const payload = { ...(probe.payload as object), editorV2: '' };
      const padding = length - new TextEncoder().encode(JSON.stringify({ ...probe, payload })).length;
      return { ...probe, payload: { ...payload, editorV2: 'x'.repeat(padding) } };
    };
    const inline = await provider.push(drafted('c1', ICLOUD_INLINE_BYTES));
    expect(inline.providerVersion.startsWith('tavrin-asset-v1:')).toBe(false);

    const large = drafted('c2', ICLOUD_INLINE_BYTES + 1, 2);
    const moved = await provider.push(large, inline.providerVersion);
    const record = await client.fetchRecord('TavrinSyncEntity', await entityRecordName('big'));
    expect(moved.providerVersion).toBe(`tavrin-asset-v1:${record.changeTag}`);
    const projection = JSON.parse((record.fields.envelope as { value: string }).value) as SyncEntity;
    expect(projection).toMatchObject({ changeId: 'c2', payload: { body: 'body' }, assetEnvelope: { version: 1, bytes: ICLOUD_INLINE_BYTES + 1 } });
    expect('editorV2' in (projection.payload as object)).toBe(false);
    expect(record.fields.payloadAsset).toMatchObject({ type: 'asset', value: { size: ICLOUD_INLINE_BYTES + 1 } });
    const c1 = { changeId: 'c1', contentHash: drafted('c1', ICLOUD_INLINE_BYTES).contentHash, providerVersion: inline.providerVersion };
    expect((await provider.pull()).changes).toEqual([{ entity: large, providerVersion: moved.providerVersion, ancestors: [c1] }]);

    // Later small versions stay in the asset; the expected version may carry the asset prefix.
    const small = entity('big', 'c3', 'short', { revision: 3 });
    const again = await provider.push(small, moved.providerVersion);
    expect(again.providerVersion).toMatch(/^tavrin-asset-v1:/);
    const c2 = { changeId: 'c2', contentHash: large.contentHash, providerVersion: moved.providerVersion };
    expect((await provider.pull()).changes).toEqual([{ entity: small, providerVersion: again.providerVersion, ancestors: [c2, c1] }]);
    expect(await provider.push(small)).toEqual(again);
  }, 60_000);

  it('names the versions a record was written over, nearest first, and reads the current one', async () => {
    const { provider } = await device();
    const versions = [await provider.push(entity('doc-1', 'c1', 'one', { contentHash: 'h1' }))];
    for (let index = 2; index <= ICLOUD_ANCESTORS + 3; index += 1) {
      versions.push(await provider.push(entity('doc-1', `c${index}`, `${index}`, { revision: index, contentHash: `h${index}` }), versions.at(-1)!.providerVersion));
    }
    const [head] = (await provider.pull()).changes;
    expect(head.entity.changeId).toBe(`c${ICLOUD_ANCESTORS + 3}`);
    expect(head.ancestors).toHaveLength(ICLOUD_ANCESTORS);
    expect(head.ancestors![0]).toEqual({ changeId: `c${ICLOUD_ANCESTORS + 2}`, contentHash: `h${ICLOUD_ANCESTORS + 2}`, providerVersion: versions.at(-2)!.providerVersion });
    expect(head.ancestors!.at(-1)).toMatchObject({ changeId: 'c3' });
    expect(await provider.readCurrent('doc-1')).toEqual(head);
    expect(await provider.readCurrent('doc-none')).toBeUndefined();
  }, 60_000);

  it.each([
    ['no list', '{}'],
    ['a list of something else', '[1]'],
    ['an entry without a content hash', '[{"changeId":"c0"}]'],
  ])('names no earlier versions for a record whose list is %s', async (_, text) => {
    const { provider, client } = await device();
    const first = await provider.push(entity('doc-1', 'c1'));
    const [record] = await client.saveRecords([{
      recordType: 'TavrinSyncEntity',
      recordName: await entityRecordName('doc-1'),
      zoneName: TAVRIN_SYNC_ZONE,
      changeTag: first.providerVersion,
      fields: { envelope: { type: 'string', value: `${JSON.stringify(entity('doc-1', 'c2', 'two', { revision: 2 })).slice(0, -1)},"ancestors":${text}}` } },
    }]);
    expect(await provider.readCurrent('doc-1')).toEqual({ entity: entity('doc-1', 'c2', 'two', { revision: 2 }), providerVersion: record.changeTag });
  });

  it('writes nothing when even the projection is too large', async () => {
    const { provider, operations } = await device();
    const huge = entity('huge', 'c1', 'x'.repeat(ICLOUD_INLINE_BYTES + 10));
    await expect(provider.push(huge)).rejects.toMatchObject({ code: 'object-too-large', message: 'The v1-readable iCloud projection exceeds the record limit' });
    expect(operations).not.toContain('saveRecords');
  }, 30_000);

  it('refuses an asset whose bytes hash differently from its metadata, applying nothing', async () => {
    const { provider, client } = await device();
    const full = entity('tampered', 'c1');
    const bytes = new TextEncoder().encode(JSON.stringify(full));
    const projection = { ...full, assetEnvelope: { version: 1, sha256: 'f'.repeat(64), bytes: bytes.length } };
    await client.saveRecords([{
      recordType: 'TavrinSyncEntity', zoneName: TAVRIN_SYNC_ZONE, recordName: await entityRecordName('tampered'),
      fields: {
        envelope: { type: 'string', value: JSON.stringify(projection) },
        updatedAt: { type: 'date', value: full.updatedAt },
        payloadAsset: { type: 'asset', value: CLOUDKIT_ASSET_PREFIX + encodeBase64(bytes) },
      },
    }]);
    await expect(provider.pull()).rejects.toMatchObject({ code: 'corrupt-remote-data', message: 'The iCloud envelope asset failed integrity validation' });
  });

  it.each([
    ['an envelope that is not JSON', '{not json', 'iCloud sync data is not valid JSON'],
    ['an envelope that is not an entity', '{"entityId":"x"}', 'iCloud sync entity has invalid fields'],
  ])('refuses %s in the feed', async (_, envelope, message) => {
    const { provider, client } = await device();
    await client.saveRecords([{
      recordType: 'TavrinSyncEntity', zoneName: TAVRIN_SYNC_ZONE, recordName: 'entity-bad',
      fields: { envelope: { type: 'string', value: envelope } },
    }]);
    await expect(provider.pull()).rejects.toMatchObject({ code: 'corrupt-remote-data', message });
  });

  it('refuses to date a record with a time that is no time', () => {
    expect(toCloudKitDateString('2026-01-02T03:04:05.678Z')).toBe('2026-01-02T03:04:05Z');
    expect(() => toCloudKitDateString('yesterday')).toThrow('CloudKit date is not a valid ISO timestamp');
  });
});

describe('the change feed', () => {
  it('pages through more than 200 changes and continues from a cursor on another device', async () => {
    const { provider, client } = await device();
    // Written as the provider writes them, 100 records a batch.
    for (let batch = 0; batch < 230; batch += 100) {
      const records = await Promise.all(Array.from({ length: Math.min(100, 230 - batch) }, async (_, offset) => {
        const written = entity(`doc-${batch + offset}`, `c${batch + offset}`);
        return {
          recordType: 'TavrinSyncEntity', zoneName: TAVRIN_SYNC_ZONE, recordName: await entityRecordName(written.entityId),
          fields: { envelope: { type: 'string', value: JSON.stringify(written) } as const },
        };
      }));
      await client.saveRecords(records);
    }
    const first = await provider.pull();
    expect(first.changes).toHaveLength(200);
    expect(first.hasMore).toBe(true);
    const second = await provider.pull(first.nextCursor);
    expect(second.changes).toHaveLength(30);
    expect(second.nextCursor).not.toBe(first.nextCursor);

    // The client's token follows the cursor it is given, not the one it kept.
    const other = iCloudProviderOver(server, { connected: true }).provider;
    await provider.push(entity('doc-late', 'late'));
    expect((await other.pull(second.nextCursor)).changes.map((change) => change.entity.entityId)).toEqual(['doc-late']);
    expect((await pullAll(provider, first.nextCursor)).changes).toHaveLength(31);
  }, 60_000);

  it('reads from the beginning for a cursor of another provider', async () => {
    const { provider } = await device();
    await provider.push(entity('doc-1', 'c1'));
    const { cursor } = await pullAll(provider);
    expect((await provider.pull(cursor)).changes).toEqual([]);
    expect((await provider.pull('drive-cursor:42')).changes.map((change) => change.entity.entityId)).toEqual(['doc-1']);
  });

  it('starts over once from the beginning when the server expired the token', async () => {
    const { provider, operations } = await device();
    await provider.push(entity('doc-1', 'c1'));
    const { cursor } = await pullAll(provider);
    await server.resetChangeHistory(TEST_CONTAINER);
    operations.length = 0;
    const page = await provider.pull(cursor);
    expect(page.changes.map((change) => change.entity.entityId)).toEqual(['doc-1']);
    expect(page.nextCursor).not.toBe(cursor);
    expect(operations.filter((operation) => operation === 'fetchChanges')).toHaveLength(2);
    // A token the bridge cannot decode counts as expired too.
    expect((await provider.pull(`${ICLOUD_ASSET_CURSOR}not-a-token`)).changes).toHaveLength(1);
  });
});

describe('attachments', () => {
  it('uploads bytes once per hash and downloads them checked', async () => {
    const { provider, operations } = await device();
    const image = await blob('image bytes');
    await provider.pushBlob(image);
    operations.length = 0;
    await provider.pushBlob(image);
    expect(operations).not.toContain('saveRecords');
    expect(await provider.pullBlob(image.contentHash)).toEqual(image);
    expect(await provider.pullBlob('0'.repeat(64))).toBeUndefined();

    await provider.deleteBlob(image.contentHash);
    expect(await provider.pullBlob(image.contentHash)).toBeUndefined();
    await provider.deleteBlob(image.contentHash);
  });

  it.each([
    ['a size that is not its length', { byteSize: 3 }, 'object-too-large', 'The attachment exceeds the configured upload limit'],
    ['bytes of another hash', { contentHash: 'e'.repeat(64) }, 'corrupt-remote-data', 'Attachment content hash does not match its bytes'],
  ])('refuses %s', async (_, change, code, message) => {
    const { provider, operations } = await device();
    await expect(provider.pushBlob({ ...(await blob('pixels')), ...change })).rejects.toMatchObject({ code, message });
    expect(operations).not.toContain('fetchRecord');
  });

  it('refuses bytes above its limit', async () => {
    const fixture = iCloudProviderOver(server, { maxBlobBytes: 4 });
    await fixture.provider.connect();
    await expect(fixture.provider.pushBlob(await blob('12345'))).rejects.toMatchObject({ code: 'object-too-large' });
  });

  it.each([
    ['bytes that hash differently', { content: 'other bytes', size: 11 }, 'Downloaded attachment failed integrity validation'],
    ['metadata without a type', { content: 'image bytes', size: 11, mimeType: undefined }, 'iCloud returned invalid attachment metadata'],
  ])('refuses a download of %s', async (_, stored, message) => {
    const { provider, client } = await device();
    const image = await blob('image bytes');
    const fields: Record<string, { type: 'string'; value: string } | { type: 'number'; value: number } | { type: 'asset'; value: string }> = {
      contentHash: { type: 'string', value: image.contentHash },
      byteSize: { type: 'number', value: stored.size },
      content: { type: 'asset', value: CLOUDKIT_ASSET_PREFIX + encodeBase64(new TextEncoder().encode(stored.content)) },
    };
    if (!('mimeType' in stored)) fields.mimeType = { type: 'string', value: 'image/png' };
    await client.saveRecords([{ recordType: 'TavrinSyncBlob', zoneName: TAVRIN_SYNC_ZONE, recordName: `blob-${image.contentHash}`, fields }]);
    await expect(provider.pullBlob(image.contentHash)).rejects.toMatchObject({ code: 'corrupt-remote-data', message });
  });
});

describe('library recovery record', () => {
  const recovery = {
    version: 1, userId: 'identity-1', displayUid: '12345678', libraryId: 'identity-1', provider: 'icloud',
    recoverySecret: 's'.repeat(43), createdAt: '2026-03-01T09:00:00.000Z',
  };

  it('is absent at first, then the only current copy', async () => {
    const { provider } = await device();
    expect(await provider.readLibraryRecovery()).toBeUndefined();
    await provider.writeLibraryRecovery(recovery);
    await provider.writeLibraryRecovery({ ...recovery, createdAt: '2026-03-02T09:00:00.000Z' });
    expect(await provider.readLibraryRecovery()).toEqual({ ...recovery, createdAt: '2026-03-02T09:00:00.000Z' });
  });

  it.each([
    ['a display code starting with 0', { displayUid: '01234567' }],
    ['a short secret', { recoverySecret: 's'.repeat(42) }],
    ['another provider', { provider: 'google-drive' }],
    ['another version', { version: 2 }],
  ])('refuses to write %s', async (_, change) => {
    const { provider, operations } = await device();
    await expect(provider.writeLibraryRecovery({ ...recovery, ...change })).rejects.toMatchObject({
      code: 'corrupt-remote-data', message: 'iCloud returned an invalid Tavrin library recovery record',
    });
    expect(operations).not.toContain('saveRecords');
  });

  it('refuses a stored record that is not JSON', async () => {
    const { provider, client } = await device();
    await client.saveRecords([{
      recordType: 'TavrinLibraryRecovery', zoneName: TAVRIN_SYNC_ZONE, recordName: 'library-recovery-v1',
      fields: { envelope: { type: 'string', value: '{recovery' } },
    }]);
    await expect(provider.readLibraryRecovery()).rejects.toMatchObject({
      code: 'corrupt-remote-data', message: 'iCloud returned invalid Tavrin library recovery JSON',
    });
  });
});

describe('CloudKit failures through the command', () => {
  // Faults are injected into the emulator for one operation; the provider must reach its connection
  // check first, so only the operation named fails.
  it.each([
    ['modifyRecords=9', 'authentication-required', 'Sign in to iCloud in Apple device settings', undefined],
    ['modifyRecords=3', 'network-unavailable', 'The network is unavailable', undefined],
    ['modifyRecords=4', 'network-unavailable', 'The network is unavailable', undefined],
    ['modifyRecords=25', 'quota-exceeded', 'iCloud storage is full', undefined],
    ['modifyRecords=10', 'permission-revoked', 'iCloud permission is unavailable', undefined],
    ['modifyRecords=8', 'permission-revoked', 'iCloud permission is unavailable', undefined],
    ['modifyRecords=14', 'conflict', 'iCloud data changed concurrently', undefined],
    ['modifyRecords=27', 'object-too-large', 'The item exceeds an iCloud limit', undefined],
    ['modifyRecords=7@5', 'rate-limited', 'iCloud is temporarily rate limiting sync', 5000],
    ['modifyRecords=23@0.5', 'rate-limited', 'iCloud is temporarily rate limiting sync', 500],
    ['modifyRecords=6', 'rate-limited', 'iCloud is temporarily rate limiting sync', undefined],
    ['modifyRecords=15', 'provider-unavailable', 'The server rejected the request.', undefined],
    ['modifyRecords=26', 'provider-unavailable', 'The zone does not exist.', undefined],
    ['modifyRecords=1', 'provider-unavailable', 'The CloudKit service had an internal error.', undefined],
  ])('a push meeting %s fails with %s', async (fault, code, message, retryAfterMs) => {
    const { provider } = await device();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: fault });
    const failure = await provider.push(entity('doc-1', 'c1')).catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: 'SyncError', code, message });
    expect((failure as { retryAfterMs?: number }).retryAfterMs).toBe(retryAfterMs);
  });

  it('retries a failing feed read, then fails with its code', async () => {
    const { provider, waits } = await device();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: 'fetchZoneChanges=15' });
    await expect(provider.pull()).rejects.toMatchObject({ code: 'provider-unavailable', message: 'The server rejected the request.' });
    expect(waits).toEqual([1000, 2000, 4000, 8000]);
  });

  it('reports an unsigned program and a refused window as unavailable, with their messages', async () => {
    const { provider } = await device();
    await server.setEnvironment({ TAVRIN_CODESIGN: 'unsigned' });
    await expect(provider.pull()).rejects.toMatchObject({ code: 'provider-unavailable', message: 'CloudKit requires a signed macOS app' });
    await server.setEnvironment({ TAVRIN_CODESIGN: null });
    await expect(iCloudProviderOver(server, { window: 'oauth-1' }).provider.connect()).rejects.toMatchObject({
      code: 'provider-unavailable', message: 'CloudKit is restricted to the main app window',
    });
  });
});
