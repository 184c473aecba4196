import { describe, expect, it } from 'vitest';

import {
  CLOUDKIT_ERROR_CODES,
  CloudKitError,
  CloudKitErrorCode,
  cloudKitErrorCode,
  cloudKitRetryAfterSeconds,
} from './errors';

describe('cloudKitErrorCode', () => {
  it.each([
    ['the code itself', new CloudKitError('TOKEN_EXPIRED', 'x'), 'TOKEN_EXPIRED'],
    ['a prefixed code', { code: 'CK_NETWORK_UNAVAILABLE' }, 'NETWORK_UNAVAILABLE'],
    ['text after the word', { code: 'NETWORK_UNAVAILABLE_AGAIN' }, undefined],
    ['a prefix without underscore', { code: 'XCONFLICT' }, undefined],
    ['no code', new Error('plain'), undefined],
    ['a numeric code', { code: 14 }, undefined],
    ['a string', 'CONFLICT', undefined],
    ['null', null, undefined],
  ])('%s', (_, error, expected) => {
    expect(cloudKitErrorCode(error)).toBe(expected);
  });

  it('takes the first word of the vocabulary that matches', () => {
    // Both "PARTICIPANT_NOT_FOUND" and a code ending in it must resolve to it, not to a later word.
    expect(cloudKitErrorCode({ code: 'SHARE_PARTICIPANT_NOT_FOUND' })).toBe('PARTICIPANT_NOT_FOUND');
    expect(CLOUDKIT_ERROR_CODES).toHaveLength(25);
    expect(CLOUDKIT_ERROR_CODES.indexOf('NOT_AUTHENTICATED')).toBe(0);
    expect(CLOUDKIT_ERROR_CODES.at(-1)).toBe('MODULE_UNAVAILABLE');
    expect(Object.entries(CloudKitErrorCode).every(([name, value]) => name === value)).toBe(true);
    expect(CloudKitErrorCode.TOKEN_EXPIRED).toBe('TOKEN_EXPIRED');
  });
});

describe('cloudKitRetryAfterSeconds', () => {
  it.each([
    [{ retryAfterSeconds: 12.5 }, 12.5],
    [{ retryAfterSeconds: 0 }, 0],
    [{ retryAfterSeconds: -1 }, undefined],
    [{ retryAfterSeconds: Infinity }, undefined],
    [{ retryAfterSeconds: Number.NaN }, undefined],
    [{ retryAfterSeconds: '5' }, undefined],
    [undefined, undefined],
  ])('%o gives %s', (error, expected) => {
    expect(cloudKitRetryAfterSeconds(error)).toBe(expected);
  });
});
