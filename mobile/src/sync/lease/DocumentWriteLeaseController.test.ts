import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOperationLock } from '@/storage/operationLock';
import { SyncError } from '../errors';
import { createDocumentWriteCoordinator } from './createDocumentWriteCoordinator';
import { DocumentWriteLeaseController } from './DocumentWriteLeaseController';
import type { DocumentWriteLeaseGateway } from './HttpDocumentWriteLeaseGateway';
import type { EditLeaseResponse } from './leaseSchemas';

const LIBRARY = '0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11';

beforeEach(() => {
  vi.useFakeTimers({ now: Date.UTC(2026, 2, 1, 9, 0, 0) });
});
afterEach(() => {
  vi.useRealTimers();
});

const iso = (offsetMs: number) => new Date(Date.now() + offsetMs).toISOString();
const start = Date.UTC(2026, 2, 1, 9, 0, 0);

// A gateway that answers acquires from a script and records when each call came.
function scriptedGateway(acquires: (() => Promise<EditLeaseResponse> | EditLeaseResponse)[]) {
  const log: [string, number][] = [];
  const heartbeat = vi.fn(async (_library: string, _document: string, fencingToken: number) => {
    log.push(['heartbeat', Date.now() - start]);
    return { fencingToken, expiresAt: iso(30_000) };
  });
  const release = vi.fn(async () => {
    log.push(['release', Date.now() - start]);
  });
  const gateway: DocumentWriteLeaseGateway = {
    acquire: vi.fn(async (): Promise<EditLeaseResponse> => {
      log.push(['acquire', Date.now() - start]);
      const next = acquires.shift();
      return next === undefined ? { status: 'acquired', fencingToken: 1, expiresAt: iso(30_000) } : next();
    }),
    heartbeat,
    release,
  };
  return { gateway, log, heartbeat, release };
}

const blocked = (offsetMs: number) => (): EditLeaseResponse => ({ status: 'blocked', retryAfter: iso(offsetMs) });
const lease = (gateway: DocumentWriteLeaseGateway, limits?: ConstructorParameters<typeof DocumentWriteLeaseController>[5]) =>
  new DocumentWriteLeaseController(gateway, LIBRARY, LIBRARY, undefined, undefined, limits);

describe('acquiring the lease', () => {
  it('waits for a blocked lease until its retry time, at least 100 and at most 1000 ms', async () => {
    const { gateway, log } = scriptedGateway([blocked(5000), blocked(-2000), blocked(400)]);
    const acquired = lease(gateway).acquire();
    await vi.advanceTimersByTimeAsync(2000);
    expect(await acquired).toEqual({ fencingToken: 1 });
    expect(log.map(([, time]) => time)).toEqual([0, 1000, 1100, 1500]);
  });

  it('gives up after its attempts with a retryable failure carrying the wait left', async () => {
    const { gateway } = scriptedGateway([blocked(60_000), blocked(60_000), blocked(60_000), blocked(60_000)]);
    const outcome = lease(gateway, { maxAttempts: 3, waitTimeoutMs: 600_000, requestTimeoutMs: 8000 }).acquire().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(5000);
    const error = await outcome;
    expect(error).toBeInstanceOf(SyncError);
    expect(error).toMatchObject({ code: 'provider-unavailable', message: 'Another device is still writing to this library', retryAfterMs: 60_000 });
    expect(gateway.acquire).toHaveBeenCalledTimes(3);
  });

  it('gives up when the wait time is over, even while a request hangs, and abandons that request', async () => {
    let seen: AbortSignal | undefined;
    const { gateway } = scriptedGateway([]);
    gateway.acquire = vi.fn((_library: string, _document: string, signal?: AbortSignal) => {
      seen = signal;
      return new Promise<EditLeaseResponse>(() => {});
    });
    const outcome = lease(gateway).acquire().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(12_000);
    expect(await outcome).toMatchObject({ code: 'provider-unavailable', message: 'Another device is still writing to this library' });
    expect(seen?.aborted).toBe(true);
  });

  it('stops waiting at once when its caller cancels', async () => {
    const { gateway } = scriptedGateway(Array.from({ length: 30 }, () => blocked(60_000)));
    const cancel = new AbortController();
    const outcome = lease(gateway).acquire(cancel.signal).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(2500);
    cancel.abort(new SyncError('provider-unavailable', 'Disconnecting'));
    expect(await outcome).toMatchObject({ message: 'Disconnecting' });
    const calls = vi.mocked(gateway.acquire).mock.calls.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(gateway.acquire).toHaveBeenCalledTimes(calls);
  });
});

describe('running under the lease', () => {
  it('beats every 10 s while the operation runs, once more after it, then releases', async () => {
    const { gateway, log } = scriptedGateway([]);
    const run = lease(gateway).runExclusive(async (token) => {
      await new Promise((resolve) => setTimeout(resolve, 25_000));
      return `done with ${token}`;
    });
    await vi.advanceTimersByTimeAsync(26_000);
    expect(await run).toBe('done with 1');
    expect(log).toEqual([['acquire', 0], ['heartbeat', 10_000], ['heartbeat', 20_000], ['heartbeat', 25_000], ['release', 25_000]]);
  });

  it('fails after the operation when a heartbeat failed meanwhile, and still releases', async () => {
    const { gateway, heartbeat, release } = scriptedGateway([]);
    heartbeat.mockRejectedValueOnce(new Error('Lease lost'));
    const operation = vi.fn(async () => {
      await new Promise((resolve) => setTimeout(resolve, 12_000));
      return 'written';
    });
    const run = lease(gateway).runExclusive(operation).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(13_000);
    expect(await run).toMatchObject({ message: 'Lease lost' });
    expect(operation).toHaveBeenCalledOnce();
    expect(release).toHaveBeenCalledWith(LIBRARY, LIBRARY, 1, expect.anything());
  });

  it.each<[string, (parts: ReturnType<typeof scriptedGateway>) => void, unknown]>([
    ['a failed release changes nothing', ({ release }) => release.mockRejectedValueOnce(new Error('gone')), 'ok'],
    ['a failed last heartbeat fails the run', ({ heartbeat }) => heartbeat.mockRejectedValueOnce(new Error('expired')), 'expired'],
  ])('%s', async (_name, arrange, expected) => {
    const parts = scriptedGateway([]);
    arrange(parts);
    const outcome = await lease(parts.gateway).runExclusive(async () => 'ok').catch((error: Error) => error.message);
    expect(outcome).toBe(expected);
    expect(parts.release).toHaveBeenCalledOnce();
  });

  it('passes the operation\'s own failure on after releasing', async () => {
    const { gateway, release } = scriptedGateway([]);
    const failure = new SyncError('conflict', 'Changed meanwhile');
    await expect(lease(gateway).runExclusive(async () => {
      throw failure;
    })).rejects.toBe(failure);
    expect(release).toHaveBeenCalledOnce();
  });
});

describe('the write coordinator', () => {
  const coordinator = (gateway: DocumentWriteLeaseGateway, identities: ({ id: string } | null)[]) =>
    createDocumentWriteCoordinator({
      gateway,
      getStoredIdentity: async () => (identities.length > 1 ? identities.shift()! : identities[0]),
      withOperationLock: createOperationLock(() => null),
    });

  it('needs a stored library identity', async () => {
    const { gateway } = scriptedGateway([]);
    await expect(coordinator(gateway, [null])([], async () => 'x')).rejects.toThrow('Remote write identity is unavailable');
    expect(gateway.acquire).not.toHaveBeenCalled();
  });

  it('leases the identity as library and document, and refuses when the library changed while waiting', async () => {
    const { gateway, release } = scriptedGateway([]);
    const operation = vi.fn(async () => 'x');
    await expect(coordinator(gateway, [{ id: LIBRARY }, { id: 'another' }])(['d1'], operation))
      .rejects.toThrow('Library changed while waiting for synchronization');
    expect(operation).not.toHaveBeenCalled();
    expect(gateway.acquire).toHaveBeenCalledWith(LIBRARY, LIBRARY, expect.anything());
    expect(release).toHaveBeenCalledOnce();
  });

  it('queues the windows of a device, and a window that waited too long for its turn runs nothing later', async () => {
    const { gateway } = scriptedGateway([]);
    const withLease = coordinator(gateway, [{ id: LIBRARY }]);
    let finishFirst!: () => void;
    const first = withLease([], () => new Promise<string>((resolve) => { finishFirst = () => resolve('first'); }));
    const second = vi.fn(async () => 'second');
    const waiting = withLease([], second).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(12_000);
    expect(await waiting).toMatchObject({ code: 'provider-unavailable', message: 'Another device is still writing to this library' });
    finishFirst();
    await vi.advanceTimersByTimeAsync(100);
    expect(await first).toBe('first');
    expect(second).not.toHaveBeenCalled();
    expect(gateway.acquire).toHaveBeenCalledTimes(1);
  });
});
