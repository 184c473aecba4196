// The sync pass over the real record store (SQLite in Node) and the in-memory cloud.
import { describe, expect, it, vi } from 'vitest';
import { downloadBlobsOnDemand } from './downloadBlobsOnDemand';
import { SyncError } from './errors';
import type { PullPage, SyncPassProvider } from './providerContract';
import { conflictIdSource } from './reconcile';
import { createSyncOnce } from './syncOnce';
import { MemoryCloud, MemoryCloudProvider } from './fixtures/memoryCloud';
import { type SyncDevice, testBook as book, testTime as at, useSyncDevices } from './fixtures/syncDevice';



const device = useSyncDevices();

// A device whose book b1 reached the cloud as "First" and was then edited here.
async function editedAfterSync(cloud: MemoryCloud): Promise<SyncDevice> {
  const a = await device('device-a', cloud);
  await a.content.saveBook(book('b1', 'First'));
  await a.sync();
  await a.content.saveBook(book('b1', 'Edited', 2));
  return a;
}

const pendingIds = async (target: SyncDevice) => (await target.store.listPending(100)).map((record) => record.entity.entityId);
const pullCursors = (provider: MemoryCloudProvider) => provider.calls.filter((call) => call.operation === 'pull').map((call) => call.argument);

describe('a first pass', () => {
  it('against an empty cloud pushes every pending record and keeps the cloud cursor', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    await a.content.saveBook(book('b1'));
    await a.content.saveDocument({ id: 'd1', bookId: 'b1', title: 'One', body: 'Text', imageAttachmentIds: [], createdAt: at(1), updatedAt: at(1) });
    const result = await a.sync();
    expect(result).toEqual({ pulled: 0, pushed: 2, acknowledged: 2, conflicts: 0, blobsPushed: 0, blobsPulled: 0, nextCursor: 'c:0' });
    expect(await pendingIds(a)).toEqual([]);
    expect([...cloud.current.keys()].sort()).toEqual(['b1', 'd1']);
    expect(await a.store.get('d1')).toMatchObject({ pending: false, acknowledgedProviderVersion: cloud.current.get('d1')!.providerVersion });
  });
});

describe('paged pulls', () => {
  async function cloudWithFiveBooks() {
    const cloud = new MemoryCloud();
    const writer = await device('device-b', cloud);
    for (let index = 1; index <= 5; index += 1) await writer.content.saveBook(book(`b${index}`, `Book ${index}`, index));
    await writer.sync();
    return cloud;
  }

  it('store the cursor after every page', async () => {
    const a = await device('device-a', await cloudWithFiveBooks(), { pageSize: 2 });
    const setCursor = vi.spyOn(a.store, 'setCursor');
    const result = await a.sync();
    expect(result.pulled).toBe(5);
    expect(setCursor.mock.calls.map(([cursor]) => cursor)).toEqual(['s:2:5', 's:4:5', 'c:5']);
    expect((await a.content.listBooks()).map((entry) => entry.id).sort()).toEqual(['b1', 'b2', 'b3', 'b4', 'b5']);
  });

  it('resume from the stored cursor after a failure in the middle of the second page', async () => {
    const a = await device('device-a', await cloudWithFiveBooks(), { pageSize: 2 });
    const applyRemote = a.store.applyRemote.bind(a.store);
    const broken = vi.spyOn(a.store, 'applyRemote').mockImplementation(async (change, expectation) => {
      if (change.entity.entityId === 'b4') throw new SyncError('provider-unavailable', 'Disk went away');
      return applyRemote(change, expectation);
    });
    await expect(a.sync()).rejects.toThrow('Disk went away');
    expect(await a.store.getCursor()).toBe('s:2:5');
    expect((await a.content.listBooks()).map((entry) => entry.id).sort()).toEqual(['b1', 'b2', 'b3']);

    broken.mockRestore();
    a.provider.calls.length = 0;
    const result = await a.sync();
    expect(pullCursors(a.provider)).toEqual(['s:2:5', 's:4:5']);
    expect(result.pulled).toBe(3);
    expect((await a.content.listBooks()).map((entry) => entry.id).sort()).toEqual(['b1', 'b2', 'b3', 'b4', 'b5']);
    expect(await a.store.getCursor()).toBe('c:5');
  });

  it('fail, instead of looping, when a provider says there is more without moving its cursor', async () => {
    const a = await device('device-a', new MemoryCloud());
    const stuck: SyncPassProvider = {
      pull: async (cursor): Promise<PullPage> => ({ changes: [], nextCursor: cursor ?? 'first', hasMore: true }),
      push: async () => {
        throw new Error('no push expected');
      },
    };
    const pass = createSyncOnce({ store: a.store, provider: stuck, ids: conflictIdSource });
    await expect(pass()).rejects.toMatchObject({ code: 'corrupt-remote-data', message: 'A paged sync provider must advance its cursor' });
    expect(await a.store.getCursor()).toBe('first');
    await expect(createSyncOnce({ store: a.store, provider: { ...stuck, pull: async () => ({ changes: [], hasMore: true }) }, ids: conflictIdSource })())
      .rejects.toThrow('A paged sync provider must advance its cursor');
  });
});

describe('concurrent pushes', () => {
  it('acknowledge the successful pushes of a chunk, fail with the first failure and stop before the next chunk', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    for (let index = 1; index <= 10; index += 1) await a.content.saveBook(book(`b${String(index).padStart(2, '0')}`, `Book ${index}`, index));
    const provider = new MemoryCloudProvider(cloud, { uploadConcurrency: 4 });
    for (let call = 1; call <= 5; call += 1) provider.inject('push', () => undefined);
    provider.failNext('push', new SyncError('network-unavailable', 'Lost the connection'));
    const pass = createSyncOnce({ store: a.store, provider, ids: conflictIdSource });
    await expect(pass()).rejects.toMatchObject({ code: 'network-unavailable' });
    expect(provider.calls.filter((call) => call.operation === 'push')).toHaveLength(8);
    expect(await pendingIds(a)).toEqual(['b06', 'b09', 'b10']);
  });

  it.each([0, 17, 1.5])('refuse an upload concurrency of %s', async (concurrency) => {
    const a = await device('device-a', new MemoryCloud());
    const provider = new MemoryCloudProvider(new MemoryCloud(), { uploadConcurrency: concurrency });
    expect(() => createSyncOnce({ store: a.store, provider, ids: conflictIdSource })).toThrow('Sync upload concurrency must be between 1 and 16');
  });

  it.each([0, -1, 1.5])('refuse a batch size of %s', async (batchSize) => {
    const a = await device('device-a', new MemoryCloud());
    expect(() => createSyncOnce({ store: a.store, provider: new MemoryCloudProvider(new MemoryCloud()), ids: conflictIdSource, batchSize }))
      .toThrow('Sync batch size must be a positive integer');
  });
});

describe('a conflict during a push', () => {
  // A and B share b1; B's edit reaches the cloud after A's pull and before A's push.
  async function raceOnOneBook(titleOfB: string) {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const b = await device('device-b', cloud);
    await a.content.saveBook(book('b1', 'First'));
    await a.sync();
    await b.sync();
    await a.content.saveBook(book('b1', 'Edited', 2));
    await b.content.saveBook(book('b1', titleOfB, 3));
    a.provider.inject('push', () => b.sync());
    return { cloud, a, b };
  }

  it('is read again once: the same content ends as an acknowledgement without a conflict copy', async () => {
    const { cloud, a } = await raceOnOneBook('Edited');
    const result = await a.sync();
    expect(result).toMatchObject({ pushed: 0, acknowledged: 1, conflicts: 0 });
    expect(await a.store.get('b1')).toMatchObject({ pending: false, acknowledgedProviderVersion: cloud.current.get('b1')!.providerVersion });
    expect((await a.content.listBooks()).map((entry) => entry.id)).toEqual(['b1']);
  });

  it('is read again once: other content is kept as a conflict copy', async () => {
    const { a } = await raceOnOneBook('Other');
    const result = await a.sync();
    expect(result.conflicts).toBe(1);
    const titles = (await a.content.listBooks()).map((entry) => entry.title).sort();
    expect(titles).toEqual(['Edited', 'Other']);
  });

  it('pulls what is new between push rounds, and fails with "conflict" when every round is refused', async () => {
    const a = await editedAfterSync(new MemoryCloud());
    for (let round = 1; round <= 4; round += 1) a.provider.failNext('push', new SyncError('conflict', `Changed ${round}`));
    a.provider.calls.length = 0;
    await expect(a.sync()).rejects.toMatchObject({ code: 'conflict' });
    const operations = a.provider.calls.map((call) => call.operation).filter((operation) => operation !== 'getConnectionStatus');
    expect(operations).toEqual(['pull', 'push', 'pull', 'push', 'pull', 'readCurrent', 'push', 'pull', 'readCurrent', 'push']);
    expect(await pendingIds(a)).toEqual(['b1']);
  });

  it('is pushed again after pulling, also without readCurrent', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud, { readCurrent: false });
    await a.content.saveBook(book('b1'));
    a.provider.failNext('push', new SyncError('conflict', 'Changed meanwhile'));
    expect(await a.sync()).toMatchObject({ pushed: 1 });
    expect(await pendingIds(a)).toEqual([]);
  });
});

describe('attachment bytes', () => {
  async function documentWithImage(target: SyncDevice) {
    const image = await target.content.saveAttachment(new Uint8Array([137, 80, 78, 71, 1, 2, 3]), 'image/png', at(1));
    await target.content.saveBook(book('b1'));
    await target.content.saveDocument({
      id: 'd1', bookId: 'b1', title: 'Pictured', body: 'Text', imageAttachmentIds: [image.contentHash], createdAt: at(1), updatedAt: at(2),
    });
    return image.contentHash;
  }

  it('go up before the records that use them and come down to a device that lacks them', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const b = await device('device-b', cloud);
    const hash = await documentWithImage(a);
    expect(await a.sync()).toMatchObject({ blobsPushed: 1, pushed: 3 });
    const order = a.provider.calls.filter((call) => call.operation === 'pushBlob' || call.operation === 'push').map((call) => call.argument);
    expect(order[0]).toBe(hash);
    expect(await b.sync()).toMatchObject({ blobsPulled: 1 });
    expect((await b.content.getAttachmentContent(hash))?.bytes).toEqual(new Uint8Array([137, 80, 78, 71, 1, 2, 3]));
  });
});

describe('mode "recover"', () => {
  it('writes nothing to the cloud: a pending edit stays pending and no bytes go up', async () => {
    const cloud = new MemoryCloud();
    const a = await editedAfterSync(cloud);
    await a.content.saveAttachment(new Uint8Array([1, 2, 3]), 'image/png', at(3));
    const logBefore = cloud.log.length;
    a.provider.calls.length = 0;
    const result = await a.sync('recover');
    expect(result).toMatchObject({ pushed: 0, blobsPushed: 0 });
    expect(a.provider.calls.map((call) => call.operation)).not.toContain('push');
    expect(a.provider.calls.map((call) => call.operation)).not.toContain('pushBlob');
    expect(cloud.log).toHaveLength(logBefore);
    expect(await pendingIds(a)).toContain('b1');
  });

  it('fails when an attachment is missing from the backup', async () => {
    const cloud = new MemoryCloud();
    const a = await device('device-a', cloud);
    const b = await device('device-b', cloud);
    const hash = await (async () => {
      const image = await a.content.saveAttachment(new Uint8Array([9, 9, 9]), 'image/png', at(1));
      await a.content.saveBook({ ...book('b1'), coverAttachmentId: image.contentHash });
      return image.contentHash;
    })();
    await a.sync();
    cloud.blobs.delete(hash);
    await expect(b.sync('recover')).rejects.toMatchObject({ code: 'corrupt-remote-data', message: 'A backup attachment is missing' });
    // A normal pass only notes the gap.
    await expect(b.sync()).resolves.toMatchObject({ blobsPulled: 0 });
  });
});

describe('downloadBlobsOnDemand', () => {
  it('downloads each missing hash once, skips what is present or absent, and counts what it stored', async () => {
    const present = new Set(['have']);
    const stored: string[] = [];
    const blob = (contentHash: string) => ({ contentHash, mimeType: 'image/png', byteSize: 1, bytes: new Uint8Array(1) });
    const pullBlob = vi.fn(async (hash: string) => (hash === 'gone' ? undefined : blob(hash)));
    const count = await downloadBlobsOnDemand(['a', 'have', 'a', 'gone', 'b'], async (hash) => present.has(hash), {
      applyRemoteBlob: async (arrived) => {
        stored.push(arrived.contentHash);
      },
    }, { pullBlob });
    expect(count).toBe(2);
    expect(stored.sort()).toEqual(['a', 'b']);
    expect(pullBlob.mock.calls.map(([hash]) => hash).sort()).toEqual(['a', 'b', 'gone']);
  });

  it.each([0, 2.5])('refuses a concurrency of %s', async (concurrency) => {
    await expect(downloadBlobsOnDemand([], async () => true, { applyRemoteBlob: async () => {} }, { pullBlob: async () => undefined }, concurrency))
      .rejects.toThrow('Blob download concurrency must be a positive integer');
  });
});
