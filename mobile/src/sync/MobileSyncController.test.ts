// The controller over the real record store and the in-memory cloud, with waits recorded instead of slept.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api';
import { baseI18nInitialization, i18n } from '@/i18n';
import { createOperationLock } from '@/storage/operationLock';
import { createDocumentWriteCoordinator } from './lease/createDocumentWriteCoordinator';
import { type BackendRequester, HttpDocumentWriteLeaseGateway } from './lease/HttpDocumentWriteLeaseGateway';
import { SyncError } from './errors';
import { MobileSyncController, type RemoteWriteLease, type SyncControllerDependencies } from './MobileSyncController';
import { normalizeCloudProviderAdapter } from './normalizeCloudProviderAdapter';
import { conflictIdSource } from './reconcile';
import { synchronizeLibrary } from './synchronizeLibrary';
import { type SyncSnapshot, assertSuccessfulSync } from './syncStatus';
import { MemoryCloud } from './fixtures/memoryCloud';
import { type SyncDevice, testBook as book, useSyncDevices } from './fixtures/syncDevice';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});


afterEach(() => {
  vi.useRealTimers();
});

const device = useSyncDevices();

// A controller of `target` whose waits are recorded and end at once.
function controllerOf(target: SyncDevice, more: Partial<SyncControllerDependencies> = {}) {
  const waits: number[] = [];
  const snapshots: SyncSnapshot[] = [];
  const provider = normalizeCloudProviderAdapter(target.provider);
  const controller = new MobileSyncController({
    provider,
    localForAccount: async () => target.store,
    blobs: { provider, localForAccount: async () => target.store, pullMissing: false },
    ids: conflictIdSource,
    isOnline: () => true,
    sleep: async (milliseconds) => {
      waits.push(milliseconds);
    },
    now: () => new Date('2026-03-05T12:00:00.000Z'),
    ...more,
  });
  controller.subscribe((snapshot) => snapshots.push(snapshot));
  return { controller, waits, snapshots };
}

const pulls = (target: SyncDevice) => target.provider.calls.filter((call) => call.operation === 'pull').length;

describe('retries', () => {
  it('wait what the provider asked for before trying again', async () => {
    const a = await device('device-a');
    a.provider.failNext('pull', new SyncError('rate-limited', 'Too many requests', 5000));
    const { controller, waits } = controllerOf(a);
    const snapshot = await controller.sync();
    expect(waits).toEqual([5000]);
    expect(snapshot.status).toEqual({ kind: 'idle', lastSyncedAt: '2026-03-05T12:00:00.000Z' });
  });

  it('run a pass at most four times with waits of 1, 3 and 10 seconds, then fail as retryable', async () => {
    const a = await device('device-a');
    for (let attempt = 0; attempt < 4; attempt += 1) a.provider.failNext('pull', new SyncError('network-unavailable', 'Offline'));
    await a.content.saveBook(book('b1'));
    const { controller, waits } = controllerOf(a);
    const snapshot = await controller.sync();
    expect(waits).toEqual([1000, 3000, 10_000]);
    expect(pulls(a)).toBe(4);
    expect(snapshot.status).toEqual({ kind: 'failed', code: 'network-unavailable', retryable: true, detail: 'Offline' });
    expect(snapshot.cause).toBeInstanceOf(SyncError);
  });

  it('heal a conflict, and report a pass that made conflict copies', async () => {
    const a = await device('device-a');
    a.provider.failNext('pull', new SyncError('conflict', 'Changed meanwhile'));
    expect((await controllerOf(a).controller.sync()).status.kind).toBe('idle');

    const cloud = new MemoryCloud();
    const b = await device('device-b', cloud);
    const c = await device('device-c', cloud);
    for (const id of ['b1', 'b2']) await b.content.saveBook(book(id));
    await b.sync();
    await c.sync();
    for (const id of ['b1', 'b2']) {
      await b.content.saveBook(book(id, 'From B', 2));
      await c.content.saveBook(book(id, 'From C', 3));
    }
    await b.sync();
    expect((await controllerOf(c).controller.sync()).status).toEqual({ kind: 'conflict', conflicts: 2 });
  });

  it('stop at codes that need the user, with the pending count', async () => {
    const a = await device('device-a');
    await a.content.saveBook(book('b1'));
    a.provider.failNext('pull', new SyncError('corrupt-remote-data', 'Broken page'));
    const { controller, waits } = controllerOf(a);
    expect((await controller.sync()).status).toEqual({ kind: 'action-required', code: 'corrupt-remote-data', pendingItems: 1, detail: 'Broken page' });
    expect(waits).toEqual([]);
  });

  it('end as offline when the network went away during the failure', async () => {
    const a = await device('device-a');
    let online = true;
    a.provider.inject('pull', () => {
      online = false;
      throw new SyncError('network-unavailable', 'Offline');
    });
    const { controller } = controllerOf(a, { isOnline: () => online });
    expect((await controller.sync()).status).toEqual({ kind: 'offline', pendingItems: 0 });
  });

  it('do not retry a failure that is not a sync error', async () => {
    const a = await device('device-a');
    const lease: RemoteWriteLease = async () => {
      throw new Error('Library changed while waiting for synchronization');
    };
    const { controller, waits } = controllerOf(a, { withRemoteWriteLease: lease });
    const snapshot = await controller.sync();
    expect(snapshot.status).toEqual({ kind: 'failed', code: 'provider-unavailable', retryable: false, detail: 'Library changed while waiting for synchronization' });
    expect(waits).toEqual([]);
  });

  // The application's lease (coordinator, controller, HTTP gateway and its answer schemas) over a backend
  // whose answers a test scripts: each request takes the next answer for its method, else a good one.
  function scriptedLease(script: Partial<Record<'POST' | 'PUT', (() => unknown)[]>>) {
    const expiresAt = '2026-03-05T12:00:30.000Z';
    const requests: string[] = [];
    const request: BackendRequester = async (_path, init) => {
      const method = init.method as 'POST' | 'PUT' | 'DELETE';
      requests.push(method);
      const scripted = method === 'DELETE' ? undefined : script[method]?.shift();
      if (scripted !== undefined) return scripted();
      if (method === 'POST') return { data: { status: 'acquired', fencingToken: 7, expiresAt } };
      return { data: method === 'PUT' ? { fencingToken: 7, expiresAt } : { released: true } };
    };
    const lease = createDocumentWriteCoordinator({
      gateway: new HttpDocumentWriteLeaseGateway(request),
      getStoredIdentity: async () => ({ id: '0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11' }),
      withOperationLock: createOperationLock(() => null),
    });
    return { lease, requests };
  }
  const apiError = (status: number) => () => {
    throw new ApiError({ status, message: `Answered ${status}`, diagnostic: { method: 'PUT', path: '/write-lease' } });
  };

  it.each([
    { case: 'a heartbeat the server fails', script: { PUT: [apiError(503)] } },
    { case: 'a heartbeat of a lease lost to its expiry', script: { PUT: [apiError(409)] } },
    { case: 'an acquire the server fails', script: { POST: [apiError(502)] } },
    { case: 'a malformed acquire answer', script: { POST: [() => ({ data: { status: 'acquired', fencingToken: 'seven' } })] } },
    { case: 'a malformed heartbeat answer', script: { PUT: [() => ({ data: {} })] } },
    { case: 'an acquire the network did not carry', script: { POST: [() => { throw new TypeError('fetch failed'); }] } },
  ])('retry a pass whose write lease failed as a time-out is: $case', async ({ script }) => {
    const a = await device('device-a');
    await a.content.saveBook(book('b1'));
    const { lease, requests } = scriptedLease(script);
    const { controller, waits } = controllerOf(a, { withRemoteWriteLease: lease });
    const snapshot = await controller.sync();
    expect(snapshot.status).toEqual({ kind: 'idle', lastSyncedAt: '2026-03-05T12:00:00.000Z', lastSyncedRevision: 1 });
    expect(waits).toEqual([1000]);
    expect(requests.filter((method) => method === 'POST')).toHaveLength(2);
    expect(a.provider.cloud.current.has('b1')).toBe(true);
  });

  it('do not retry a lease the backend refuses for good', async () => {
    const a = await device('device-a');
    const { lease } = scriptedLease({ POST: [apiError(403)] });
    const { controller, waits } = controllerOf(a, { withRemoteWriteLease: lease });
    expect((await controller.sync()).status).toEqual({ kind: 'failed', code: 'provider-unavailable', retryable: false, detail: 'Answered 403' });
    expect(waits).toEqual([]);
  });
});

describe('before a pass', () => {
  it('a provider asking for action stops the sync without a pass', async () => {
    const a = await device('device-a');
    const provider = normalizeCloudProviderAdapter(a.provider);
    const { controller } = controllerOf(a, {
      provider: { ...provider, getConnectionStatus: async () => ({ kind: 'action-required', reason: 'permission-revoked' }) },
    });
    expect((await controller.sync()).status).toEqual({ kind: 'action-required', code: 'permission-revoked', pendingItems: 0 });
    expect(pulls(a)).toBe(0);
  });

  it('offline, a sync stops at "offline"', async () => {
    const a = await device('device-a');
    const { controller } = controllerOf(a, { isOnline: () => false });
    expect((await controller.sync()).status).toEqual({ kind: 'offline', pendingItems: 0 });
    expect(pulls(a)).toBe(0);
  });

  it('a refused binding needs the user', async () => {
    const a = await device('device-a');
    const validateConnection = vi.fn(async () => {
      throw new SyncError('account-mismatch', 'Reconnect the cloud account for this library');
    });
    const { controller } = controllerOf(a, { validateConnection });
    const snapshot = await controller.sync();
    expect(validateConnection).toHaveBeenCalledWith({ kind: 'connected', accountId: 'account-1' });
    expect(snapshot.status).toMatchObject({ kind: 'action-required', code: 'account-mismatch', pendingItems: 0 });
  });

  it('reports at most 101 pending items while syncing, and the highest revision a successful pass started with', async () => {
    const a = await device('device-a');
    for (let index = 0; index < 150; index += 1) await a.content.saveBook(book(`b${index}`));
    const { controller, snapshots } = controllerOf(a);
    expect((await controller.sync()).status).toMatchObject({ kind: 'idle', lastSyncedRevision: 1 });
    expect(snapshots.find((snapshot) => snapshot.status.kind === 'syncing')?.status).toEqual({ kind: 'syncing', pendingItems: 101 });

    await a.content.saveBook(book('b7', 'Again', 9));
    expect((await controller.sync()).status).toMatchObject({ kind: 'idle', lastSyncedRevision: 2 });
    // Nothing pending: the mark never goes down.
    expect((await controller.sync()).status).toMatchObject({ kind: 'idle', lastSyncedRevision: 2 });
  });
});

describe('overlapping requests', () => {
  it('a local change during a pass asks for one more pass; a foreground request joins without one', async () => {
    for (const [trigger, expected] of [['local-change', 2], ['foreground', 1]] as const) {
      const a = await device(`device-${trigger}`);
      let release!: () => void;
      a.provider.inject('pull', () => new Promise<void>((resolve) => { release = resolve; }));
      const { controller } = controllerOf(a);
      const first = controller.sync('foreground');
      await vi.waitFor(() => expect(pulls(a)).toBe(1));
      const joined = controller.sync(trigger);
      release();
      expect(await joined).toBe(await first);
      expect(pulls(a)).toBe(expected);
    }
  });

  it('a disconnect waits for the pass at most 30 s and then fails, leaving the connection', async () => {
    vi.useFakeTimers();
    const a = await device('device-a');
    a.provider.inject('pull', () => new Promise(() => {}));
    const { controller } = controllerOf(a);
    void controller.sync();
    await vi.waitFor(() => expect(controller.getSnapshot().status.kind).toBe('syncing'));
    const disconnecting = controller.disconnect().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await disconnecting).toMatchObject({ code: 'provider-unavailable', message: 'Sync did not finish before disconnect' });
    expect(controller.getSnapshot().connection).toEqual({ kind: 'connected', accountId: 'account-1' });
    expect((await a.provider.getConnectionStatus()).kind).toBe('connected');
  });

  it('a disconnect ends the wait for the write lease at once instead of waiting for it', async () => {
    const a = await device('device-a');
    let signalSeen: AbortSignal | undefined;
    const lease: RemoteWriteLease = (_ids, _operation, options) =>
      new Promise((_, reject) => {
        signalSeen = options?.signal;
        options?.signal?.addEventListener('abort', () => reject(new SyncError('provider-unavailable', 'Lease wait cancelled')));
      });
    const { controller } = controllerOf(a, { withRemoteWriteLease: lease });
    const syncing = controller.sync();
    await vi.waitFor(() => expect(signalSeen).toBeDefined());
    const disconnected = await controller.disconnect();
    expect(disconnected).toEqual({ connection: { kind: 'disconnected' }, status: { kind: 'idle' } });
    await syncing;
    expect(controller.getSnapshot().connection.kind).toBe('disconnected');
  });

  it('passes the pending entity ids to the lease and runs a recovery pass without it', async () => {
    const a = await device('device-a');
    await a.content.saveBook(book('b1'));
    const lease = vi.fn(async (_ids: readonly string[], operation: () => Promise<unknown>) => operation());
    const { controller } = controllerOf(a, { withRemoteWriteLease: lease as RemoteWriteLease });
    await controller.sync();
    expect(lease.mock.calls[0][0]).toEqual(['b1']);
    await controller.recover();
    expect(lease).toHaveBeenCalledTimes(1);
  });

  it('a slower connection check never overwrites a newer one', async () => {
    const a = await device('device-a');
    const provider = normalizeCloudProviderAdapter(a.provider);
    let answerSlow!: () => void;
    let calls = 0;
    const { controller } = controllerOf(a, {
      provider: {
        ...provider,
        getConnectionStatus: async () => {
          calls += 1;
          if (calls === 1) {
            await new Promise<void>((resolve) => { answerSlow = resolve; });
            return { kind: 'action-required', reason: 'authentication-required' };
          }
          return { kind: 'connected', accountId: 'account-9' };
        },
      },
    });
    const slow = controller.initialize();
    await controller.initialize();
    answerSlow();
    await slow;
    expect(controller.getSnapshot()).toEqual({ connection: { kind: 'connected', accountId: 'account-9' }, status: { kind: 'idle' } });
  });
});

describe('synchronizeLibrary and assertSuccessfulSync', () => {
  it('refuses a disconnected backend with the connect-first text and runs nothing', async () => {
    const a = await device('device-a');
    const { controller } = controllerOf(a);
    const sync = vi.spyOn(controller, 'sync');
    await expect(synchronizeLibrary({ repository: controller, providerName: 'Apple iCloud', trigger: 'manual' }))
      .rejects.toThrow('Connect Apple iCloud before recovering your library.');
    expect(sync).not.toHaveBeenCalled();
  });

  it('tells about changed content even when the sync fails', async () => {
    const cloud = new MemoryCloud();
    const writer = await device('device-w', cloud);
    await writer.content.saveBook(book('b1'));
    await writer.sync();
    const a = await device('device-a', cloud);
    const { controller } = controllerOf(a);
    await controller.initialize();
    a.provider.failNext('push', new SyncError('quota-exceeded', 'Full'));
    await a.content.saveBook(book('b2'));
    const onContentChanged = vi.fn();
    await expect(synchronizeLibrary({ repository: controller, providerName: 'Google Drive', trigger: 'manual', onContentChanged }))
      .rejects.toMatchObject({ code: 'quota-exceeded', message: 'Your Google Drive storage is full.' });
    expect(onContentChanged).toHaveBeenCalledOnce();
  });

  const connected = { kind: 'connected', accountId: 'x' } as const;
  it.each<[string, SyncSnapshot, string | undefined, string | undefined]>([
    ['idle passes', { connection: connected, status: { kind: 'idle' } }, undefined, undefined],
    ['syncing passes', { connection: connected, status: { kind: 'syncing', pendingItems: 3 } }, undefined, undefined],
    ['offline', { connection: connected, status: { kind: 'offline', pendingItems: 0 } }, 'network-unavailable', 'Connect to the internet before syncing.'],
    ['failed with its own text', { connection: connected, status: { kind: 'failed', code: 'rate-limited', retryable: true } }, 'rate-limited',
      'Google Drive received too many requests. Try again shortly.'],
    ['failed without a text of its own', { connection: connected, status: { kind: 'failed', code: 'object-too-large', retryable: false } },
      'object-too-large', 'Could not sync with Apple iCloud.'],
    ['action without a text of its own', { connection: connected, status: { kind: 'action-required', code: 'unsupported-version', pendingItems: 0 } },
      'unsupported-version', 'Check the Apple iCloud connection and permissions.'],
    ['conflict', { connection: connected, status: { kind: 'conflict', conflicts: 2 } }, 'conflict', 'Some changes could not be merged. Please retry syncing.'],
  ])('%s', (_name, snapshot, code, message) => {
    if (code === undefined) {
      expect(() => assertSuccessfulSync(snapshot, 'Apple iCloud')).not.toThrow();
      return;
    }
    expect(() => assertSuccessfulSync(snapshot, 'Apple iCloud')).toThrow(expect.objectContaining({ name: 'SyncError', code, message }));
  });
});
