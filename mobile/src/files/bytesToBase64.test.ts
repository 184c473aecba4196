import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { bytesToBase64 } from './bytesToBase64';

const decode = (text: string) => new Uint8Array(Buffer.from(text, 'base64'));

// Byte arrays of any length up to past two slices, filled from a seed (generating each byte through
// fast-check would take seconds per array).
const longBytes = fc.tuple(fc.integer({ min: 0, max: 70_000 }), fc.integer()).map(([length, seed]) => {
  const bytes = new Uint8Array(length);
  let state = seed | 1;
  for (let index = 0; index < length; index += 1) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[index] = state & 0xff;
  }
  return bytes;
});

describe('bytesToBase64', () => {
  it.each<[number[], string]>([
    [[], ''], [[0], 'AA=='], [[0xff, 0xfe], '//4='], [[0x54, 0x61, 0x76], 'VGF2'], [[0xfb, 0xff, 0xbf], '+/+/'],
  ])('%j is %s', (bytes, text) => {
    expect(bytesToBase64(Uint8Array.from(bytes))).toBe(text);
  });

  it('is read back to the same bytes, across the slices it is built from', () => {
    fc.assert(fc.property(fc.oneof(fc.uint8Array({ maxLength: 64 }), longBytes), (bytes) => {
      const text = bytesToBase64(bytes);
      expect(text).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
      // Compared as buffers: a deep equality over tens of thousands of elements takes seconds.
      expect(Buffer.from(decode(text)).equals(Buffer.from(bytes))).toBe(true);
    }), { numRuns: 60 });
    // Sixty arrays of up to 70 kB: seconds on a loaded two-core runner.
  }, 60_000);
});
