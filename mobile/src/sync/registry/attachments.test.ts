// Attachment clean-up and download of a backend, over the real content and record stores.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type CloudKitCommandServer, startCloudKitCommandServer } from '@/testing/cloudKitCommandServer';
import { SyncError } from '../errors';
import { normalizeCloudProviderAdapter } from '../normalizeCloudProviderAdapter';
import type { AttachmentBlob, CloudProviderAdapter } from '../providerContract';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import { type SyncDevice, openSyncDeviceOver, useSyncDevices } from '../fixtures/syncDevice';
import { iCloudProviderOver } from '../providers/icloud/icloudTesting';
import { cleanupAttachments, isAttachmentReferencedElsewhere } from './cleanupAttachments';
import { downloadAttachments } from './downloadAttachments';

const NOW = Date.UTC(2026, 2, 10, 12, 0, 0);
const TWO_DAYS_AGO = new Date(NOW - 2 * 86_400_000).toISOString();
const BYTES = new Uint8Array([137, 80, 78, 71, 7, 7, 7]);


const device = useSyncDevices();

// An image this device staged, uploaded and discarded two days ago: a clean-up candidate.
async function stagedImage(target: SyncDevice<CloudProviderAdapter>): Promise<string> {
  const { contentHash } = await target.content.saveAttachment(BYTES, 'image/png');
  await target.provider.pushBlob({ contentHash, mimeType: 'image/png', byteSize: BYTES.length, bytes: BYTES });
  await target.store.acknowledgeBlob(contentHash);
  await target.content.discardUnreferencedAttachment(contentHash, TWO_DAYS_AGO);
  return contentHash;
}

function cleanup(target: SyncDevice<CloudProviderAdapter>, provider: CloudProviderAdapter = target.provider) {
  return cleanupAttachments({
    contentStore: async () => target.content,
    isReferencedElsewhere: (hash) => isAttachmentReferencedElsewhere(target.database, hash),
    provider: normalizeCloudProviderAdapter(provider),
    sleep: async () => undefined,
  }, NOW);
}

const healing = () => new SyncError('network-unavailable', 'The network is unavailable');

describe('cleanupAttachments', () => {
  it('removes an unreferenced staged image here and in the cloud', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const hash = await stagedImage(a);
    expect(await cleanup(a)).toBe(1);
    expect(await a.content.hasAttachmentContent(hash)).toBe(false);
    expect(cloud.blobs.has(hash)).toBe(false);
  });

  it('leaves the cloud blob when another device stored a manifest for the same bytes', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const b = await device('device-b', cloud);
    const hash = await stagedImage(a);
    // B saved the same picture into a book of its own and synced it.
    const { contentHash } = await b.content.saveAttachment(BYTES, 'image/png');
    await b.content.saveBook({ id: 'b1', title: 'B', coverAttachmentId: contentHash, createdAt: TWO_DAYS_AGO, updatedAt: TWO_DAYS_AGO });
    await b.sync();
    expect(await cleanup(a)).toBe(1);
    expect(await a.content.hasAttachmentContent(hash)).toBe(false);
    expect(cloud.blobs.has(hash)).toBe(true);
    expect(cloud.current.has(hash)).toBe(true);
  });

  it('leaves the cloud blob when the provider cannot tell whether anything refers to it', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const hash = await stagedImage(a);
    expect(await cleanup(a, new MemoryCloudProvider(cloud, { readCurrent: false }))).toBe(1);
    expect(cloud.blobs.has(hash)).toBe(true);
  });

  it('keeps an image a trashed book still uses as its cover, here and in the cloud', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const { contentHash } = await a.content.saveAttachment(BYTES, 'image/png');
    await a.content.saveBook({ id: 'b1', title: 'Covered', coverAttachmentId: contentHash, createdAt: TWO_DAYS_AGO, updatedAt: TWO_DAYS_AGO });
    await a.provider.pushBlob({ contentHash, mimeType: 'image/png', byteSize: BYTES.length, bytes: BYTES });
    await a.store.acknowledgeBlob(contentHash);
    await a.content.deleteBook('b1', TWO_DAYS_AGO);
    await a.content.discardUnreferencedAttachment(contentHash, TWO_DAYS_AGO);
    expect((await a.content.listAttachmentCleanupCandidates(new Date(NOW).toISOString())).map((entry) => entry.contentHash)).toEqual([contentHash]);

    expect(await cleanup(a)).toBe(0);
    expect(await a.content.hasAttachmentContent(contentHash)).toBe(true);
    expect(cloud.blobs.has(contentHash)).toBe(true);
    await a.content.restoreBook('b1');
    expect((await a.content.getBook('b1'))?.coverAttachmentId).toBe(contentHash);
  });

  it.each([
    { case: 'a delete that fails once more is tried again in the same run', failures: 1, error: healing, removedAtFirst: true },
    { case: 'a delete failing every try keeps the local copy, and the next run deletes both', failures: 3, error: healing, removedAtFirst: false },
    { case: 'a refused delete is not tried again; the next run deletes both', failures: 1, error: () => new SyncError('permission-revoked', 'No access'), removedAtFirst: false },
  ])('deletes the cloud copy before the local one: $case', async ({ failures, error, removedAtFirst }) => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const hash = await stagedImage(a);
    for (let n = 0; n < failures; n += 1) a.provider.failNext('deleteBlob', error());
    const first = cleanup(a);
    if (removedAtFirst) await expect(first).resolves.toBe(1);
    else await expect(first).rejects.toBeInstanceOf(SyncError);
    expect([await a.content.hasAttachmentContent(hash), cloud.blobs.has(hash)]).toEqual(removedAtFirst ? [false, false] : [true, true]);
    if (!removedAtFirst) expect(await cleanup(a)).toBe(1);
    expect([await a.content.hasAttachmentContent(hash), cloud.blobs.has(hash)]).toEqual([false, false]);
  });

  it('puts the cloud copy back when the image was used again while it was being deleted', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const hash = await stagedImage(a);
    a.provider.inject('deleteBlob', () =>
      a.content.saveBook({ id: 'b1', title: 'Covered', coverAttachmentId: hash, createdAt: TWO_DAYS_AGO, updatedAt: TWO_DAYS_AGO }));
    expect(await cleanup(a)).toBe(0);
    expect(await a.content.hasAttachmentContent(hash)).toBe(true);
    expect(cloud.blobs.get(hash)?.bytes).toEqual(BYTES);
  });

  it('leaves a candidate younger than a day', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const hash = await stagedImage(a);
    expect(await cleanupAttachments({
      contentStore: async () => a.content,
      isReferencedElsewhere: async () => false,
      provider: normalizeCloudProviderAdapter(a.provider),
    }, Date.parse(TWO_DAYS_AGO) + 3_600_000)).toBe(0);
    expect(cloud.blobs.has(hash)).toBe(true);
  });
});

describe('cleanupAttachments in iCloud', () => {
  // The emulated CloudKit database behind the real command body.
  let server: CloudKitCommandServer;
  beforeAll(async () => {
    server = startCloudKitCommandServer();
    await server.setEnvironment({ TAVRIN_CLOUDKIT_USER: 'cleanup', TAVRIN_CLOUDKIT_FAULTS: null, TAVRIN_CLOUDKIT_ACCOUNT_STATUS: null, TAVRIN_CODESIGN: null });
  });
  afterAll(() => server?.stop());

  it('removes an unreferenced staged image in iCloud too', async () => {
    const { provider } = iCloudProviderOver(server);
    await provider.connect();
    const a = await openSyncDeviceOver('device-a', provider);
    try {
      const hash = await stagedImage(a);
      expect(await provider.pullBlob(hash)).toMatchObject({ bytes: BYTES });
      expect(await cleanup(a)).toBe(1);
      expect(await a.content.hasAttachmentContent(hash)).toBe(false);
      expect(await provider.pullBlob(hash)).toBeUndefined();
    } finally {
      a.connection.close();
    }
  });
});

describe('downloadAttachments', () => {
  function download(target: SyncDevice, hashes: string[], provider = normalizeCloudProviderAdapter(target.provider)) {
    return downloadAttachments({ displayName: 'Apple iCloud', provider, contentStore: async () => target.content, syncStore: async () => target.store }, hashes);
  }

  async function sharedImage() {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const b = await device('device-b', cloud);
    const { contentHash } = await a.content.saveAttachment(BYTES, 'image/png');
    await a.content.saveBook({ id: 'b1', title: 'Covered', coverAttachmentId: contentHash, createdAt: TWO_DAYS_AGO, updatedAt: TWO_DAYS_AGO });
    await a.sync();
    return { cloud, a, b, hash: contentHash };
  }

  it('needs a connected provider', async () => {
    const { b, hash } = await sharedImage();
    await b.provider.disconnect();
    await expect(download(b, [hash])).rejects.toThrow('Apple iCloud must be connected before downloading attachments');
  });

  it('fetches the manifest of an image this device never heard of, then its bytes', async () => {
    const { b, hash } = await sharedImage();
    expect(await download(b, [hash, hash])).toBe(1);
    expect((await b.content.getAttachmentContent(hash))?.bytes).toEqual(BYTES);
    expect(await b.store.get(hash)).toMatchObject({ pending: false });
  });

  it('repairs damaged local bytes from the cloud, and fails when the cloud cannot', async () => {
    const { cloud, a, hash } = await sharedImage();
    await a.database.runAsync('UPDATE attachments SET bytes = ? WHERE content_hash = ?', [new Uint8Array([0]), hash]);
    expect(await download(a, [hash])).toBe(1);
    expect((await a.content.getAttachmentContent(hash))?.bytes).toEqual(BYTES);

    await a.database.runAsync('UPDATE attachments SET bytes = ? WHERE content_hash = ?', [new Uint8Array([0]), hash]);
    cloud.blobs.delete(hash);
    await expect(download(a, [hash])).rejects.toMatchObject({
      code: 'corrupt-remote-data',
      message: 'The original image is unavailable on this drive; reconnect its source drive to repair the local cache',
    });
  });

  it('refuses a blob that was not asked for, and one without a manifest that fails the image rules', async () => {
    const { b, hash } = await sharedImage();
    const provider = normalizeCloudProviderAdapter(b.provider);
    const wrong = (blob: AttachmentBlob) => ({ ...provider, readCurrent: undefined, pullBlob: async () => blob });
    await expect(download(b, [hash], wrong({ contentHash: 'f'.repeat(64), mimeType: 'image/png', byteSize: 1, bytes: new Uint8Array(1) })))
      .rejects.toMatchObject({ code: 'corrupt-remote-data', message: 'Downloaded attachment does not match the request' });
    await expect(download(b, [hash], wrong({ contentHash: hash, mimeType: 'image/svg+xml', byteSize: BYTES.length, bytes: BYTES })))
      .rejects.toMatchObject({ code: 'corrupt-remote-data', message: 'Downloaded attachment failed integrity validation' });
    expect(await b.content.hasAttachmentContent(hash)).toBe(false);
    expect(await download(b, [hash], wrong({ contentHash: hash, mimeType: 'image/png', byteSize: BYTES.length, bytes: BYTES }))).toBe(1);
    expect((await b.content.getAttachmentContent(hash))?.bytes).toEqual(BYTES);
  });
});
