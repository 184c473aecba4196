import { describe, expect, it } from 'vitest';
import { fnv1aBase36, hash31Base36 } from './hashes';

describe('legacy id hashes', () => {
  it.each([
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
  ])('FNV-1a of %j', (text, value) => {
    expect(fnv1aBase36(text)).toBe(value.toString(36));
  });

  it.each([
    ['', 0],
    ['abc', 96354],
    // Wraps to 32 bits and is written unsigned.
    ['polygenelubricants', 0x80000000],
    // One step per code point, taking its first code unit.
    ['😀', 0xd83d],
  ])('×31 hash of %j', (text, value) => {
    expect(hash31Base36(text)).toBe(value.toString(36));
  });
});
