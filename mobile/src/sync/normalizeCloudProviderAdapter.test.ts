import { describe, expect, it, vi } from 'vitest';
import { SyncError } from './errors';
import { mapConcurrently } from './mapConcurrently';
import { normalizeCloudProviderAdapter, normalizeCloudProviderError } from './normalizeCloudProviderAdapter';
import { MemoryCloud, MemoryCloudProvider } from './fixtures/memoryCloud';

describe('normalizeCloudProviderError', () => {
  it.each<[string, unknown, string, string]>([
    ['a sync error stays as it is', new SyncError('rate-limited', 'Slow down', 5000), 'rate-limited', 'Slow down'],
    ['an error becomes provider-unavailable with its message', new TypeError('fetch failed'), 'provider-unavailable', 'fetch failed'],
    ['a thrown text becomes provider-unavailable', 'boom', 'provider-unavailable', 'Cloud provider is unavailable'],
    ['a thrown nothing becomes provider-unavailable', undefined, 'provider-unavailable', 'Cloud provider is unavailable'],
  ])('%s', (_name, thrown, code, message) => {
    const error = normalizeCloudProviderError(thrown);
    expect(error).toBeInstanceOf(SyncError);
    expect(error).toMatchObject({ code, message });
    if (thrown instanceof SyncError) expect(error).toBe(thrown);
    else expect(error.cause).toBe(thrown);
  });
});

describe('normalizeCloudProviderAdapter', () => {
  it('passes failures of every operation through as sync errors, even a thrown non-error', async () => {
    const provider = new MemoryCloudProvider(new MemoryCloud());
    provider.inject('pull', () => {
      throw 'offline';
    });
    provider.failNext('pushBlob', new Error('socket closed'));
    const wrapped = normalizeCloudProviderAdapter(provider);
    await expect(wrapped.pull()).rejects.toMatchObject({ name: 'SyncError', code: 'provider-unavailable', message: 'Cloud provider is unavailable' });
    await expect(wrapped.pushBlob({ contentHash: 'x', mimeType: 'image/png', byteSize: 1, bytes: new Uint8Array(1) })).rejects.toMatchObject({
      code: 'provider-unavailable', message: 'socket closed',
    });
    expect((await wrapped.pull()).changes).toEqual([]);
  });

  it('offers the optional operations only when the adapter has them, and never its concurrency or version form', async () => {
    const without = normalizeCloudProviderAdapter(new MemoryCloudProvider(new MemoryCloud(), { readCurrent: false, uploadConcurrency: 4 }));
    expect('readCurrent' in without).toBe(false);
    expect('refreshAuthentication' in without).toBe(false);
    expect('subscribeToRemoteChanges' in without).toBe(false);
    expect('uploadConcurrency' in without).toBe(false);
    const listener = vi.fn();
    const adapter = Object.assign(new MemoryCloudProvider(new MemoryCloud()), {
      normalizeProviderVersion: (version: string) => version.toLowerCase(),
      subscribeToRemoteChanges: async (heard: () => void) => {
        heard();
        return () => {};
      },
    });
    const wrapped = normalizeCloudProviderAdapter(adapter);
    expect(typeof wrapped.readCurrent).toBe('function');
    expect('normalizeProviderVersion' in wrapped).toBe(false);
    await wrapped.subscribeToRemoteChanges!(listener);
    expect(listener).toHaveBeenCalledOnce();
  });

  it('passes a refused subscription on as a SyncError', async () => {
    const adapter = Object.assign(new MemoryCloudProvider(new MemoryCloud()), {
      subscribeToRemoteChanges: async (): Promise<() => void> => {
        throw new Error('macOS uses foreground CloudKit polling');
      },
    });
    await expect(normalizeCloudProviderAdapter(adapter).subscribeToRemoteChanges!(() => {})).rejects.toMatchObject({
      name: 'SyncError', code: 'provider-unavailable', message: 'macOS uses foreground CloudKit polling',
    });
  });
});

describe('mapConcurrently', () => {
  it('keeps the input order with at most the given number running', async () => {
    let running = 0;
    let peak = 0;
    const results = await mapConcurrently([30, 10, 20, 0, 5], 2, async (delay, index) => {
      running += 1;
      peak = Math.max(peak, running);
      await new Promise((resolve) => setTimeout(resolve, delay));
      running -= 1;
      return `${index}:${delay}`;
    });
    expect(results).toEqual(['0:30', '1:10', '2:20', '3:0', '4:5']);
    expect(peak).toBe(2);
  });

  it('after the first failure starts nothing more and throws it once the started items have finished', async () => {
    // Each item waits for its own signal, so the order does not depend on timers.
    const started: number[] = [];
    const finished: number[] = [];
    const settle = new Map<number, { resolve: () => void; reject: (error: Error) => void }>();
    const failure = new Error('fourth');
    const outcome = mapConcurrently(Array.from({ length: 10 }, (_, index) => index), 3, (item) => {
      started.push(item);
      return new Promise<number>((resolve, reject) => {
        settle.set(item, {
          resolve: () => { finished.push(item); resolve(item); },
          reject,
        });
      });
    });
    const caught = outcome.catch((error: unknown) => error);
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    await flush();
    expect(started).toEqual([0, 1, 2]);
    for (const item of [0, 1, 2]) settle.get(item)!.resolve();
    await flush();
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
    settle.get(3)!.reject(failure);
    await flush();
    settle.get(4)!.resolve();
    let done = false;
    void caught.then(() => { done = true; });
    await flush();
    expect(done).toBe(false);
    settle.get(5)!.resolve();
    expect(await caught).toBe(failure);
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
    expect(finished.sort()).toEqual([0, 1, 2, 4, 5]);
  });

  it.each([0, 1.5, -1, Number.NaN])('refuses a concurrency of %s', async (concurrency) => {
    await expect(mapConcurrently([1], concurrency, async (item) => item)).rejects.toThrow('Invalid concurrency');
  });

  it('answers an empty list at once', async () => {
    const operation = vi.fn();
    expect(await mapConcurrently([], 3, operation)).toEqual([]);
    expect(operation).not.toHaveBeenCalled();
  });
});
