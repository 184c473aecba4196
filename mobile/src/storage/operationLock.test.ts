import { describe, expect, it } from 'vitest';
import { createOperationLock, type LockService } from './operationLock';

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => { resolve = r; });
  return { promise, resolve };
}

/** A lock service with the browser's semantics for exclusive locks, recording what it was asked. */
function fakeLockService(requests: string[]): LockService {
  const queue = createOperationLock(() => null);
  return { request: (name, _options, callback) => { requests.push(name); return queue(name, callback); } };
}

describe.each([
  ['in-page queue', () => createOperationLock(() => null), [] as string[]],
  ['lock service', (requests: string[]) => {
    const service = fakeLockService(requests);
    return createOperationLock(() => service);
  }, ['a', 'a', 'b']],
])('withOperationLock over the %s', (_name, make, expectedRequests) => {
  it('runs holders of one name one after the other, even after a failure, and overlaps other names', async () => {
    const requests: string[] = [];
    const withLock = make(requests);
    const events: string[] = [];
    const firstGate = deferred();
    const first = withLock('a', async () => {
      events.push('a1 start');
      await firstGate.promise;
      events.push('a1 end');
      throw new Error('first failed');
    });
    const second = withLock('a', async () => {
      events.push('a2 start');
      return 2;
    });
    const other = withLock('b', async () => {
      events.push('b start');
      return 'b';
    });
    expect(await other).toBe('b');
    expect(events).toEqual(['a1 start', 'b start']);
    firstGate.resolve();
    await expect(first).rejects.toThrow('first failed');
    expect(await second).toBe(2);
    expect(events).toEqual(['a1 start', 'b start', 'a1 end', 'a2 start']);
    expect(requests).toEqual(expectedRequests);
  });
});

it('forgets a name once its queue is empty, so a later holder starts at once', async () => {
  const withLock = createOperationLock(() => null);
  await withLock('x', async () => 1);
  let started = false;
  const run = withLock('x', async () => { started = true; });
  await Promise.resolve();
  await Promise.resolve();
  expect(started).toBe(true);
  await run;
});
