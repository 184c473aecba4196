import { describe, expect, it, vi } from 'vitest';
import { createUuid, getRandomBytes, sha256Hex } from './randomness';

describe('digest and random helpers', () => {
  it('hashes to lower-case hex, text as UTF-8', async () => {
    expect(await sha256Hex(new Uint8Array())).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
    expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    expect(await sha256Hex('한')).toBe(await sha256Hex(new Uint8Array([0xed, 0x95, 0x9c])));
  });

  it('makes version 4 UUIDs from the platform generator only', () => {
    const spy = vi.spyOn(globalThis.crypto, 'getRandomValues');
    const uuids = new Set(Array.from({ length: 50 }, createUuid));
    expect(uuids.size).toBe(50);
    for (const uuid of uuids) expect(uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(spy).toHaveBeenCalled();
    spy.mockRestore();
  });

  it('fills large requests beyond one generator call', () => {
    const bytes = getRandomBytes(70_000);
    expect(bytes.length).toBe(70_000);
    expect(bytes.subarray(66_000).some((byte) => byte !== 0)).toBe(true);
  });
});
