import fc from 'fast-check';
import { describe, expect, it } from 'vitest';

import {
  CLOUDKIT_ASSET_LIMIT_BYTES, CLOUDKIT_ASSET_MAX_BASE64, CLOUDKIT_ASSET_PREFIX, encodeBase64, readCloudKitAsset, withCloudKitAsset,
} from './assets';

describe('asset data URLs', () => {
  it('packs bytes for the save step and reads them back', async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    const field = await withCloudKitAsset(bytes, async (asset) => asset);
    expect(field).toEqual({ type: 'asset', value: `${CLOUDKIT_ASSET_PREFIX}AAEC+v8=` });
    expect(readCloudKitAsset(field.value)).toEqual(bytes);
    expect(readCloudKitAsset(CLOUDKIT_ASSET_PREFIX)).toEqual(new Uint8Array(0));
  });

  it('takes exactly 25 MiB and refuses one byte more before the save step runs', async () => {
    const largest = new Uint8Array(CLOUDKIT_ASSET_LIMIT_BYTES).fill(7);
    let saved = '';
    await withCloudKitAsset(largest, async (asset) => {
      saved = asset.value;
    });
    expect(saved.length).toBe(CLOUDKIT_ASSET_PREFIX.length + CLOUDKIT_ASSET_MAX_BASE64);
    expect(readCloudKitAsset(saved).length).toBe(CLOUDKIT_ASSET_LIMIT_BYTES);

    let called = false;
    await expect(withCloudKitAsset(new Uint8Array(CLOUDKIT_ASSET_LIMIT_BYTES + 1), async () => {
      called = true;
    })).rejects.toThrow('CloudKit asset exceeds 25 MiB');
    expect(called).toBe(false);
  }, 30_000);

  it.each([
    ['another prefix', 'data:image/png;base64,AAAA'],
    ['no prefix', 'AAAA'],
  ])('refuses %s', (_, url) => {
    expect(() => readCloudKitAsset(url)).toThrow('Invalid CloudKit asset payload');
  });

  it('refuses a text longer than 25 MiB in Base64', () => {
    expect(() => readCloudKitAsset(CLOUDKIT_ASSET_PREFIX + 'A'.repeat(CLOUDKIT_ASSET_MAX_BASE64 + 4))).toThrow('Invalid CloudKit asset payload');
    // The text is 35 MB, made and copied once: a fraction of a second on an idle machine, seconds on a busy one.
  }, 30_000);

  it('fails with the decoder\u2019s error for text that is not Base64', () => {
    expect(() => readCloudKitAsset(`${CLOUDKIT_ASSET_PREFIX}%%%`)).toThrow();
  });

  it('reads back whatever it encodes, across the 8 KiB slices', () => {
    fc.assert(fc.property(fc.uint8Array({ maxLength: 20_000 }), (bytes) => {
      expect(readCloudKitAsset(CLOUDKIT_ASSET_PREFIX + encodeBase64(bytes))).toEqual(bytes);
      expect(encodeBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    }), { numRuns: 60 });
  });
});
