import { describe, expect, it } from 'vitest';

import { CloudKitError, cloudKitErrorCode, cloudKitRetryAfterSeconds } from './errors';
import { requestCloudKit, type InvokeCommand } from './request';

describe('requestCloudKit', () => {
  const answering =
    (answer: unknown): InvokeCommand =>
    async () =>
      answer;
  const rejecting =
    (reason: unknown): InvokeCommand =>
    async () => {
      throw reason;
    };

  async function failure(invoke: InvokeCommand): Promise<CloudKitError> {
    const error = await requestCloudKit(invoke, 'iCloud.com.holbek.tavrin', 'accountStatus').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CloudKitError);
    return error as CloudKitError;
  }

  it('sends the container, the operation and its parameters as the request', async () => {
    const calls: unknown[] = [];
    const invoke: InvokeCommand = async (name, args) => {
      calls.push([name, args]);
      return { ok: true, value: [] };
    };
    await expect(requestCloudKit(invoke, 'iCloud.x', 'saveRecords', { records: [] })).resolves.toEqual([]);
    expect(calls).toEqual([
      ['cloudkit_request', { request: { records: [], containerId: 'iCloud.x', operation: 'saveRecords' } }],
    ]);
    await expect(requestCloudKit(answering({ ok: true, value: null }), 'c', 'deleteRecords')).resolves.toBeNull();
  });

  it.each([
    ['a refused window', rejecting('CloudKit is restricted to the main app window'), 'CloudKit is restricted to the main app window'],
    ['an error object', rejecting(new Error('Desktop shell unavailable')), 'Desktop shell unavailable'],
    ['no reply', rejecting('CloudKit bridge returned no response'), 'CloudKit bridge returned no response'],
  ])('a rejected command (%s) is MODULE_UNAVAILABLE', async (_, invoke, message) => {
    const error = await failure(invoke);
    expect(error).toMatchObject({ name: 'CloudKitError', code: 'MODULE_UNAVAILABLE', message });
    expect(cloudKitErrorCode(error)).toBe('MODULE_UNAVAILABLE');
  });

  it('a failed reply keeps its code, message and retry-after', async () => {
    const missing = await failure(
      answering({ ok: false, error: { code: 'VALIDATION_FAILED', message: 'Missing operation' } }),
    );
    expect(missing).toMatchObject({ code: 'VALIDATION_FAILED', message: 'Missing operation' });
    expect('retryAfterSeconds' in missing).toBe(false);

    const limited = await failure(
      answering({ ok: false, error: { code: 'RATE_LIMITED', message: 'slow down', retryAfterSeconds: 12.5 } }),
    );
    expect(limited.retryAfterSeconds).toBe(12.5);
    expect(cloudKitRetryAfterSeconds(limited)).toBe(12.5);

    const conflict = await failure(answering({ ok: false, error: { code: 'CONFLICT', message: 'stale b' } }));
    expect(cloudKitErrorCode(conflict)).toBe('CONFLICT');
  });

  it('a reply without the envelope shape is UNKNOWN', async () => {
    for (const reply of [null, 'ok', [], { value: 1 }]) {
      expect(await failure(answering(reply))).toMatchObject({ code: 'UNKNOWN', message: 'Invalid CloudKit response' });
    }
  });
});
