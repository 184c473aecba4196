import fc from 'fast-check';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n';
import { sha256Hex } from '@/storage/randomness';
import {
  createPasswordRecord, formatPasswordRecord, parsePasswordRecord, PBKDF2_ITERATIONS, pinLengthOf, verifyPasswordRecord,
} from './passwordRecord';
import { validatePassword } from './passwordRule';

// The slow verifier takes its time on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  await i18n.changeLanguage('en');
});

describe('validatePassword', () => {
  const short = 'Please enter a password of at least 6 characters.';
  const long = 'Please enter a password of 128 characters or less.';
  it.each([
    ['1234', undefined],
    ['123456', undefined],
    ['abcdef', undefined],
    ['x'.repeat(128), undefined],
    ['12345', short],
    ['abcd', short],
    ['١٢٣٤', short], // four digits, but not ASCII
    ['', short],
    ['x'.repeat(129), long],
    // Lengths count UTF-16 code units: three astral characters are six units.
    ['😀😀😀', undefined],
  ])('%j answers %j', (secret, message) => {
    expect(validatePassword(secret)).toBe(message);
  });
});

describe('password records', () => {
  it('reads only JSON records with a non-empty salt and verifier, and a known scheme', () => {
    const cases: [string | null, ReturnType<typeof parsePasswordRecord>][] = [
      [null, null],
      ['not json', null],
      ['"text"', null],
      ['{"salt":"s"}', null],
      ['{"salt":"","verifier":"v"}', null],
      ['{"salt":"s","verifier":""}', null],
      ['{"salt":1,"verifier":"v"}', null],
      ['{"salt":"s","verifier":"v"}', { salt: 's', verifier: 'v' }],
      ['{"salt":"s","verifier":"v","pinLength":4}', { salt: 's', verifier: 'v', pinLength: 4 }],
      ['{"salt":"s","verifier":"v","pinLength":6}', { salt: 's', verifier: 'v' }],
      ['{"salt":"s","verifier":"v","pinLength":"4"}', { salt: 's', verifier: 'v' }],
      ['{"salt":"s","verifier":"v","scheme":"pbkdf2-sha256","iterations":310000}',
        { salt: 's', verifier: 'v', scheme: 'pbkdf2-sha256', iterations: 310000 }],
      ['{"salt":"s","verifier":"v","scheme":"pbkdf2-sha256"}', null],
      ['{"salt":"s","verifier":"v","scheme":"pbkdf2-sha256","iterations":0}', null],
      ['{"salt":"s","verifier":"v","scheme":"pbkdf2-sha256","iterations":1.5}', null],
      ['{"salt":"s","verifier":"v","scheme":"pbkdf2-sha256","iterations":1e12}', null],
      ['{"salt":"s","verifier":"v","scheme":"argon2id","iterations":3}', null],
    ];
    for (const [text, record] of cases) expect(parsePasswordRecord(text), String(text)).toEqual(record);
    expect(pinLengthOf(parsePasswordRecord('{"salt":"s","verifier":"v","pinLength":6}'))).toBe(6);
    expect(pinLengthOf(parsePasswordRecord('{"salt":"s","verifier":"v","pinLength":4}'))).toBe(4);
    expect(pinLengthOf(null)).toBe(6);
  });

  it('writes a slow verifier with a random salt, keys in a fixed order, pinLength only for four digits', async () => {
    const pin = await createPasswordRecord('1234');
    const text = formatPasswordRecord(pin);
    expect(Object.keys(JSON.parse(text))).toEqual(['salt', 'verifier', 'pinLength', 'scheme', 'iterations']);
    expect(pin).toMatchObject({ pinLength: 4, scheme: 'pbkdf2-sha256', iterations: PBKDF2_ITERATIONS });
    expect(PBKDF2_ITERATIONS).toBeGreaterThanOrEqual(310_000);
    expect(pin.salt).toMatch(/^[0-9a-f]{32}$/);
    expect(pin.verifier).toMatch(/^[0-9a-f]{64}$/);

    const six = await createPasswordRecord('123456');
    expect(six.pinLength).toBeUndefined();
    expect(Object.keys(JSON.parse(formatPasswordRecord(six)))).toEqual(['salt', 'verifier', 'scheme', 'iterations']);

    // The same secret twice: different salts, different verifiers; both verify.
    const again = await createPasswordRecord('1234');
    expect(again.salt).not.toBe(pin.salt);
    expect(again.verifier).not.toBe(pin.verifier);
    await expect(verifyPasswordRecord(again, '1234')).resolves.toBe(true);
    await expect(verifyPasswordRecord(pin, '1235')).resolves.toBe(false);
  });

  it('still verifies the first records: SHA-256 of the salt, a colon and the secret', async () => {
    const salt = 'lq3k9z-4fzyo-1x2y3';
    const record = parsePasswordRecord(JSON.stringify({ salt, verifier: await sha256Hex(`${salt}:482913`) }));
    expect(record).not.toBeNull();
    await expect(verifyPasswordRecord(record!, '482913')).resolves.toBe(true);
    await expect(verifyPasswordRecord(record!, '482914')).resolves.toBe(false);
  });

  it('reads back what it writes, and the record verifies its secret and no other', async () => {
    await fc.assert(fc.asyncProperty(
      fc.string({ minLength: 1, maxLength: 40 }), fc.string({ minLength: 1, maxLength: 40 }),
      async (secret, other) => {
        const record = parsePasswordRecord(formatPasswordRecord(await createPasswordRecord(secret, 1000)));
        expect(record).not.toBeNull();
        expect(pinLengthOf(record)).toBe(/^[0-9]{4}$/.test(secret) ? 4 : 6);
        expect(await verifyPasswordRecord(record!, secret)).toBe(true);
        expect(await verifyPasswordRecord(record!, other)).toBe(other === secret);
      },
    ), { numRuns: 40 });
  });
});
