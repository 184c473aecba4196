import { describe, expect, it } from 'vitest';
import { CloudKitError } from '../../cloudkit';
import { SyncError } from '../../errors';
import { isCloudKitNotFound, mapICloudError } from './icloudErrors';

describe('mapICloudError', () => {
  it.each([
    [new CloudKitError('NOT_AUTHENTICATED', 'x'), 'authentication-required', 'Sign in to iCloud in Apple device settings'],
    [new CloudKitError('ACCOUNT_CHANGED', 'x'), 'authentication-required', 'Sign in to iCloud in Apple device settings'],
    [new CloudKitError('NETWORK_UNAVAILABLE', 'x'), 'network-unavailable', 'The network is unavailable'],
    [new CloudKitError('QUOTA_EXCEEDED', 'x'), 'quota-exceeded', 'iCloud storage is full'],
    [new CloudKitError('PERMISSION_DENIED', 'x'), 'permission-revoked', 'iCloud permission is unavailable'],
    [new CloudKitError('CONFLICT', 'x'), 'conflict', 'iCloud data changed concurrently'],
    [new CloudKitError('ASSET_TOO_LARGE', 'x'), 'object-too-large', 'The item exceeds an iCloud limit'],
    [new CloudKitError('LIMIT_EXCEEDED', 'x'), 'object-too-large', 'The item exceeds an iCloud limit'],
    [{ code: 'CK_QUOTA_EXCEEDED' }, 'quota-exceeded', 'iCloud storage is full'],
    [new CloudKitError('MODULE_UNAVAILABLE', 'CloudKit is restricted to the main app window'), 'provider-unavailable', 'CloudKit is restricted to the main app window'],
    [new CloudKitError('MODULE_UNAVAILABLE', ''), 'provider-unavailable', 'This build does not include iCloud support'],
    [new CloudKitError('NOT_SUPPORTED', ''), 'provider-unavailable', 'This build does not include iCloud support'],
    [{ code: 'NOT_SUPPORTED' }, 'provider-unavailable', 'iCloud is unavailable'],
    [new CloudKitError('SERVER_REJECTED', 'The server rejected the request.'), 'provider-unavailable', 'The server rejected the request.'],
    [new CloudKitError('TOKEN_EXPIRED', 'Invalid CloudKit change token'), 'provider-unavailable', 'Invalid CloudKit change token'],
    [new Error('Tavrin uses a single CloudKit zone'), 'provider-unavailable', 'Tavrin uses a single CloudKit zone'],
    ['a thrown text', 'provider-unavailable', 'iCloud is unavailable'],
    [undefined, 'provider-unavailable', 'iCloud is unavailable'],
  ])('%o becomes %s', (failure, code, message) => {
    const mapped = mapICloudError(failure);
    expect(mapped).toBeInstanceOf(SyncError);
    expect(mapped).toMatchObject({ code, message });
    expect(mapped.cause).toBe(failure);
    expect('retryAfterMs' in mapped).toBe(false);
  });

  it('keeps a rate limit\u2019s wait in milliseconds when it gave a valid one', () => {
    expect(mapICloudError(new CloudKitError('RATE_LIMITED', 'x', 2.5))).toMatchObject({
      code: 'rate-limited', message: 'iCloud is temporarily rate limiting sync', retryAfterMs: 2500,
    });
    expect('retryAfterMs' in mapICloudError(new CloudKitError('RATE_LIMITED', 'x', -1))).toBe(false);
  });

  it('passes a SyncError unchanged', () => {
    const failure = new SyncError('corrupt-remote-data', 'iCloud sync data is not valid JSON');
    expect(mapICloudError(failure)).toBe(failure);
  });
});

describe('isCloudKitNotFound', () => {
  it.each([
    [new CloudKitError('RECORD_NOT_FOUND', 'The record does not exist.'), true],
    [{ code: 'CK_RECORD_NOT_FOUND' }, true],
    [new Error('Record not found: entity-1'), true],
    [new Error('CKError: Unknown Item'), true],
    [new CloudKitError('ZONE_NOT_FOUND', 'The zone does not exist.'), false],
    [new CloudKitError('RECORD_NOT_FOUND_LATER', 'x'), false],
    ['record not found', false],
    [null, false],
  ])('%o: %s', (failure, expected) => {
    expect(isCloudKitNotFound(failure)).toBe(expected);
  });
});
