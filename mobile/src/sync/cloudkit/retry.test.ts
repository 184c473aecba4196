import { describe, expect, it } from 'vitest';

import { CloudKitError } from './errors';
import { retryCloudKitRead } from './retry';

// A read failing with `failure` `failures` times, then answering "done"; the waits are recorded, not slept.
async function run(failure: unknown, failures = Infinity) {
  const waits: number[] = [];
  const warnings: unknown[] = [];
  let attempts = 0;
  const outcome = await retryCloudKitRead(async () => {
    attempts += 1;
    if (attempts <= failures) throw failure;
    return 'done';
  }, {
    sleep: async (milliseconds) => {
      waits.push(milliseconds);
    },
    warn: (message, details) => warnings.push([message, details]),
  }).catch((error: unknown) => error);
  return { outcome, attempts, waits, warnings };
}

describe('retryCloudKitRead', () => {
  it.each([
    ['NETWORK_UNAVAILABLE', undefined, 3, [1000, 2000]],
    ['RATE_LIMITED', undefined, 3, [1000, 2000]],
    ['SERVER_REJECTED', undefined, 5, [1000, 2000, 4000, 8000]],
    ['RATE_LIMITED', 5, 3, [5000, 5000]],
    ['RATE_LIMITED', 1.5, 3, [1500, 2000]],
    ['RATE_LIMITED', 11, 1, []],
    ['NETWORK_UNAVAILABLE', 10, 3, [10000, 10000]],
    ['TOKEN_EXPIRED', undefined, 1, []],
    ['RECORD_NOT_FOUND', undefined, 1, []],
    ['CONFLICT', undefined, 1, []],
  ])('%s with retry-after %s is tried %i times, waiting %j', async (code, retryAfter, attempts, waits) => {
    const failure = new CloudKitError(code, 'failed', retryAfter);
    const result = await run(failure);
    expect(result.outcome).toBe(failure);
    expect(result.attempts).toBe(attempts);
    expect(result.waits).toEqual(waits);
    expect(result.warnings).toEqual(Array.from({ length: attempts }, (_, index) => ['CloudKit read failed', { code, attempt: index + 1 }]));
  });

  it('answers as soon as an attempt succeeds', async () => {
    const result = await run(new CloudKitError('NETWORK_UNAVAILABLE', 'offline'), 2);
    expect(result).toMatchObject({ outcome: 'done', attempts: 3, waits: [1000, 2000] });
  });

  it('rethrows a failure without a recognised code at once and says so', async () => {
    const failure = new Error('Tavrin uses a single CloudKit zone');
    const result = await run(failure);
    expect(result).toMatchObject({ outcome: failure, attempts: 1, waits: [] });
    expect(result.warnings).toEqual([['CloudKit read failed', { code: 'UNRECOGNIZED', attempt: 1 }]]);
  });
});
