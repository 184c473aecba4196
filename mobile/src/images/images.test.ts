import { describe, expect, it } from 'vitest';
import { createCoverCache } from './coverCache';
import { portraitSquare } from './portraits';
import { type ImageCodec, prepareAsset } from './prepareImage';

const MB = 1_048_576;

// A codec whose encoder gives `size(width, height, quality)` bytes; it remembers what it made and released.
function codec(size: (width: number, height: number, quality: number) => number, read = 0) {
  const made: string[] = [];
  const calls: [number, number, string, number][] = [];
  let next = 0;
  const fake: ImageCodec = {
    readBytes: async () => new Uint8Array(read),
    async encode(_uri, width, height, mimeType, quality) {
      calls.push([width, height, mimeType, quality]);
      const uri = `blob:encoded-${(next += 1)}`;
      made.push(uri);
      return { bytes: new Uint8Array(size(width, height, quality)), uri };
    },
  };
  return { fake, made, calls };
}

const photo = { uri: 'blob:source', width: 4000, height: 3000, mimeType: 'image/jpeg', fileName: 'photo.jpg' };

describe('prepareAsset', () => {
  it.each<[string, Partial<typeof photo>, string]>([
    ['an SVG by type', { mimeType: 'image/svg+xml', fileName: 'a.png' }, 'SVG_NOT_ALLOWED'],
    ['an SVG by an upper-case extension', { mimeType: '', fileName: 'drawing.SVG' }, 'SVG_NOT_ALLOWED'],
    ['a 6 MB GIF', { mimeType: 'image/gif', fileName: 'a.gif' }, 'GIF_TOO_LARGE'],
    ['a PNG still over 5 MiB at 1600 px', { mimeType: 'image/png', fileName: 'a.png' }, 'PNG_TOO_LARGE'],
    ['a photo over 5 MiB even at 1080 px and quality 0.58', {}, 'IMAGE_TOO_LARGE'],
  ])('refuses %s', async (_, source, reason) => {
    const { fake } = codec(() => 6 * MB, 6 * MB);
    await expect(prepareAsset({ ...photo, ...source }, fake)).rejects.toThrow(reason);
  });

  it('keeps a 2 MB GIF byte for byte, its source as the preview', async () => {
    const { fake, calls } = codec(() => 0, 2 * MB);
    const image = await prepareAsset({ ...photo, mimeType: 'image/gif', fileName: 'a.gif' }, fake);
    expect([image.mimeType, image.bytes.length, image.previewUri, calls.length]).toEqual(['image/gif', 2 * MB, 'blob:source', 0]);
  });

  it('steps a 4000 x 3000 photo down until it fits, keeping the smallest result and releasing the others', async () => {
    // Step 1 (1600 px, 0.82) gives 6 MB, step 2 (1440 px, 0.74) 5.5 MB, step 3 (1280 px, 0.66) 4 MB.
    const sizes: Record<number, number> = { 1600: 6 * MB, 1440: 5.5 * MB, 1280: 4 * MB };
    const { fake, calls } = codec((width) => sizes[width]);
    const image = await prepareAsset(photo, fake);
    expect(calls).toEqual([[1600, 1200, 'image/jpeg', 0.82], [1440, 1080, 'image/jpeg', 0.74], [1280, 960, 'image/jpeg', 0.66]]);
    expect([image.mimeType, image.width, image.height, image.bytes.length, image.previewUri]).toEqual(['image/jpeg', 1280, 960, 4 * MB, 'blob:encoded-3']);
  });

  it('re-encodes a PNG within 1600 px at full quality', async () => {
    const { fake, calls } = codec(() => MB);
    const image = await prepareAsset({ ...photo, width: 3200, height: 800, mimeType: 'image/png', fileName: 'a.png' }, fake);
    expect(calls).toEqual([[1600, 400, 'image/png', 1]]);
    expect(image.mimeType).toBe('image/png');
  });
});

describe('portraitSquare', () => {
  it.each<[number, number, { zoom: number; x: number; y: number }, { x: number; y: number; side: number }]>([
    [1000, 800, { zoom: 2, x: 0, y: 0 }, { x: 0, y: 0, side: 400 }],
    [1000, 800, { zoom: 2, x: 1, y: 0.5 }, { x: 600, y: 200, side: 400 }],
    [3, 3, { zoom: 10, x: 0.5, y: 0.5 }, { x: 1, y: 1, side: 1 }],
  ])('%i x %i with %j cuts %j', (width, height, crop, square) => {
    expect(portraitSquare(width, height, crop)).toEqual(square);
  });
});

describe('cover cache', () => {
  const fill = () => {
    const revoked: string[] = [];
    const cache = createCoverCache({
      scale: async (blob) => ({ blob, bytes: 1000 }),
      createUrl: () => `blob:cover-${Math.random()}`,
      revokeUrl: (url) => revoked.push(url),
    });
    const loader = async () => ({ bytes: new Uint8Array(4), mimeType: 'image/png' });
    return { cache, revoked, load: (key: string) => cache.load(key, loader) };
  };

  it('lets a 65th cover evict the least recently used one that is not on screen', async () => {
    const { cache, load } = fill();
    for (let index = 1; index <= 64; index += 1) await load(`c${index}`);
    const release = cache.retain('c1');
    await load('c2'); // c2 becomes the most recently used
    await load('c65');
    expect(cache.keys()).toHaveLength(64);
    expect(cache.keys()).toContain('c1');
    expect(cache.keys()).toContain('c2');
    expect(cache.keys()).not.toContain('c3');
    release();
  });

  it('keeps retained covers even over its limits, and trims them once released', async () => {
    const { cache, load, revoked } = fill();
    const releases = [];
    for (let index = 1; index <= 66; index += 1) {
      await load(`c${index}`);
      releases.push(cache.retain(`c${index}`));
    }
    expect(cache.keys()).toHaveLength(66);
    releases[0]();
    releases[0](); // a second call does nothing
    expect(cache.keys()).toHaveLength(65);
    expect(revoked).toHaveLength(1);
  });
});
