// The client against the emulated CloudKit database through the real command body and bridge (a helper
// process serves them over standard input and output).
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { type CloudKitCommandServer, startCloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import { recordingCloudKitClient } from './cloudKitTesting';
import { DesktopCloudKitClient } from './DesktopCloudKitClient';
import { CloudKitError } from './errors';
import { TAVRIN_SYNC_ZONE } from './records';

const CONTAINER = 'iCloud.com.holbek.tavrin';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';

let server: CloudKitCommandServer;
beforeAll(() => {
  server = startCloudKitCommandServer();
});
afterAll(() => server.stop());
afterEach(() => server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: null, TAVRIN_CLOUDKIT_ACCOUNT_STATUS: null }));

// A configured client over the server.
function client(window = 'main') {
  const { client: ck, operations: calls, waits } = recordingCloudKitClient(server, window);
  ck.configure(CONTAINER);
  return { ck, calls, waits };
}

const entityRecord = (recordName: string, envelope = '{"v":1}') => ({
  recordType: 'TavrinSyncEntity', zoneName: TAVRIN_SYNC_ZONE, recordName,
  fields: { envelope: { type: 'string', value: envelope } as const, updatedAt: { type: 'date', value: '2026-01-02T03:04:05.678Z' } as const },
});

describe('DesktopCloudKitClient over the command', () => {
  it('reads the account and creates the zone', async () => {
    const { ck } = client();
    expect(await ck.getAccountStatus()).toBe('available');
    expect(await ck.fetchUserRecordID()).toMatch(/\S/);
    expect(await ck.createZone(TAVRIN_SYNC_ZONE, 'private')).toEqual({ zoneName: TAVRIN_SYNC_ZONE, ownerName: expect.any(String), capabilities: ['fetchChanges', 'atomicChanges'] });
  });

  it('keeps the zone\u2019s change token between pages and forgets it on request', async () => {
    const { ck } = client();
    await ck.createZone(TAVRIN_SYNC_ZONE);
    const [saved] = await ck.saveRecords([entityRecord('entity-token-1')]);
    expect(saved).toMatchObject({ recordName: 'entity-token-1', changeTag: expect.any(String) });
    expect(saved.fields).toEqual({ envelope: { type: 'string', value: '{"v":1}' }, updatedAt: { type: 'date', value: '2026-01-02T03:04:05Z' } });

    const first = await ck.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE]);
    expect(first.changedRecords.map((record) => record.recordName)).toContain('entity-token-1');
    expect(ck.getZoneChangeToken(TAVRIN_SYNC_ZONE)).toBe(first.syncToken);
    expect(await ck.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE])).toMatchObject({ changedRecords: [], deletedRecordNames: [], moreComing: false });

    ck.setZoneChangeToken(TAVRIN_SYNC_ZONE, 'private', null);
    expect(ck.getZoneChangeToken(TAVRIN_SYNC_ZONE)).toBeNull();
    const again = await ck.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE]);
    expect(again.changedRecords.map((record) => record.recordName)).toContain('entity-token-1');
  });

  it('keeps a token per container', async () => {
    const { ck } = client();
    ck.setZoneChangeToken(TAVRIN_SYNC_ZONE, 'private', 'token-of-this-container');
    ck.configure('iCloud.other');
    expect(ck.getZoneChangeToken(TAVRIN_SYNC_ZONE)).toBeNull();
    ck.configure(CONTAINER);
    expect(ck.getZoneChangeToken(TAVRIN_SYNC_ZONE)).toBe('token-of-this-container');
  });

  it('fetches one record with its assets, and says when there is none', async () => {
    const { ck } = client();
    await ck.createZone(TAVRIN_SYNC_ZONE);
    await ck.saveRecords([{
      recordType: 'TavrinSyncBlob', zoneName: TAVRIN_SYNC_ZONE, recordName: 'blob-fetch',
      fields: { content: { type: 'asset', value: 'data:application/octet-stream;base64,AAEC' } },
    }]);
    const record = await ck.fetchRecord('TavrinSyncBlob', 'blob-fetch');
    expect(record.fields.content).toEqual({ type: 'asset', value: { downloadURL: 'data:application/octet-stream;base64,AAEC', size: 3 } });
    await expect(ck.fetchRecord('TavrinSyncBlob', 'blob-missing')).rejects.toMatchObject({ name: 'CloudKitError', code: 'RECORD_NOT_FOUND' });
    await ck.deleteRecords([{ zoneName: TAVRIN_SYNC_ZONE, recordName: 'blob-fetch' }]);
    await expect(ck.fetchRecord('TavrinSyncBlob', 'blob-fetch')).rejects.toMatchObject({ code: 'RECORD_NOT_FOUND' });
  });

  it('retries a read that keeps failing with a network error three times, then fails', async () => {
    const { ck, calls, waits } = client();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: 'accountStatus=3' });
    await expect(ck.getAccountStatus()).rejects.toMatchObject({ code: 'NETWORK_UNAVAILABLE', message: 'The network is unavailable.' });
    expect(calls).toEqual(['accountStatus', 'accountStatus', 'accountStatus']);
    expect(waits).toEqual([1000, 2000]);
  });

  it('hands back a rate limit that asks for more than 10 s at once, with its wait', async () => {
    const { ck, calls } = client();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: 'userRecordID=7@12.5' });
    await expect(ck.fetchUserRecordID()).rejects.toMatchObject({ code: 'RATE_LIMITED', retryAfterSeconds: 12.5 });
    expect(calls).toEqual(['userRecordID']);
  });

  it('never retries a failed save', async () => {
    const { ck, calls } = client();
    await ck.createZone(TAVRIN_SYNC_ZONE);
    calls.length = 0;
    await server.setEnvironment({ TAVRIN_CLOUDKIT_FAULTS: 'modifyRecords=3' });
    await expect(ck.saveRecords([entityRecord('entity-never-retried')])).rejects.toMatchObject({ code: 'NETWORK_UNAVAILABLE' });
    expect(calls).toEqual(['saveRecords']);
  });

  it('refuses two zones before anything is sent', async () => {
    const { ck, calls } = client();
    await expect(ck.fetchRecordZoneChanges([TAVRIN_SYNC_ZONE, 'Other'])).rejects.toThrow('Tavrin uses a single CloudKit zone');
    expect(calls).toEqual([]);
  });

  it('turns a refused window into MODULE_UNAVAILABLE and a bridge failure into its code', async () => {
    await expect(client('oauth-1').ck.getAccountStatus()).rejects.toMatchObject({
      name: 'CloudKitError', code: 'MODULE_UNAVAILABLE', message: 'CloudKit is restricted to the main app window',
    });
    const unconfigured = recordingCloudKitClient(server).client;
    await expect(unconfigured.getAccountStatus()).rejects.toMatchObject({ code: 'VALIDATION_FAILED', message: 'Missing containerId' });
  });

  it('cannot subscribe on the desktop and never calls a listener', async () => {
    const { ck, calls } = client();
    await expect(ck.saveDatabaseSubscription()).rejects.toEqual(new CloudKitError('NOT_SUPPORTED', 'macOS uses foreground CloudKit polling'));
    expect(() => ck.addSubscriptionListener(() => {
      throw new Error('called');
    }).remove()).not.toThrow();
    expect(calls).toEqual([]);
  });
});

describe('isNativeModuleAvailable', () => {
  const original = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  afterEach(() => {
    uninstallFakeShell();
    if (original === undefined) delete (globalThis as { navigator?: unknown }).navigator;
    else Object.defineProperty(globalThis, 'navigator', original);
  });

  const withUserAgent = (userAgent: string) =>
    Object.defineProperty(globalThis, 'navigator', { value: { userAgent }, configurable: true });

  it.each([
    ['the shell on a Mac user agent', true, MAC, true],
    ['the shell naming Mac OS X only', true, 'Mozilla/5.0 (X11; Mac OS X)', true],
    ['the shell on another user agent', true, 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', false],
    ['a browser on a Mac', false, MAC, false],
  ])('%s: %s', (_, insideShell, userAgent, expected) => {
    if (insideShell) installFakeShell();
    withUserAgent(userAgent);
    expect(new DesktopCloudKitClient().isNativeModuleAvailable()).toBe(expected);
  });
});
