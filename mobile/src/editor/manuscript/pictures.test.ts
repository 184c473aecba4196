import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { seedImageBytes, useContentFixture } from '@/content/testing';
import { sha256Hex } from '@/storage/randomness';
import { MAX_IMPORTED_IMAGE_BYTES, decodeValidatedImageDataUrl, imageDataUrl } from './imageDataUrl';
import { controllerOf } from './fixtures/manuscriptTesting';
import {
  type DecodedImage, type ImageCodec, type ImageFileLike, MAX_PROSE_IMAGE_DATA_URL, fittedImageSize, prepareProseImageFiles,
} from './prepareProseImageFiles';
import { prepareProseManuscript } from './prepareProseManuscript';

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = [0xff, 0xd8, 0xff, 0xe0];
const GIF = [...'GIF89a'].map((c) => c.charCodeAt(0));
const WEBP = [...'RIFF\0\0\0\0WEBP'].map((c) => c.charCodeAt(0));
const base64 = (bytes: readonly number[]) => btoa(String.fromCharCode(...bytes));

describe('picture data URLs', () => {
  it.each([
    ['a PNG', `data:image/png;base64,${base64([...PNG, 1])}`, 'image/png'],
    ['a JPEG with line breaks in its text', `data:image/jpeg;base64,${base64(JPEG).replace(/(..)/g, '$1\n')}`, 'image/jpeg'],
    ['a GIF', `data:image/gif;base64,${base64(GIF)}`, 'image/gif'],
    ['a WebP', `data:image/webp;base64,${base64(WEBP)}`, 'image/webp'],
  ])('reads %s', (_case, url, mimeType) => {
    expect(decodeValidatedImageDataUrl(url).mimeType).toBe(mimeType);
  });

  it.each([
    ['another type', `data:image/svg+xml;base64,${base64(PNG)}`],
    ['bytes of another format', `data:image/png;base64,${base64(JPEG)}`],
    ['no bytes', 'data:image/png;base64,'],
    ['text that is not Base64', 'data:image/png;base64,iVBORw0K*GgoA'],
    ['a URL that is not data', 'https://example.com/a.png'],
    ['more than 3 MiB', `data:image/png;base64,${base64(PNG)}${'A'.repeat(Math.ceil(MAX_IMPORTED_IMAGE_BYTES / 3) * 4)}`],
  ])('refuses %s', (_case, url) => {
    expect(() => decodeValidatedImageDataUrl(url)).toThrow('INVALID_IMAGE_DATA_URL');
  });

  it('reads back the bytes of every picture it writes', () => {
    const signature = fc.constantFrom(
      { mimeType: 'image/png', head: PNG }, { mimeType: 'image/jpeg', head: JPEG },
      { mimeType: 'image/gif', head: GIF }, { mimeType: 'image/webp', head: WEBP },
    );
    fc.assert(
      fc.property(signature, fc.uint8Array({ maxLength: 70_000 }), ({ mimeType, head }, tail) => {
        const bytes = new Uint8Array([...head, ...tail]);
        expect(decodeValidatedImageDataUrl(imageDataUrl(bytes, mimeType))).toEqual({ bytes, mimeType });
      }),
      { numRuns: 60 },
    );
  });
});

// Stands in for the page's canvas, which Node lacks: a "file" names its size, and encoding yields a URL of a chosen length.
interface SizedFile extends ImageFileLike {
  readonly width: number;
  readonly height: number;
  readonly encodedLength?: number;
}
function canvasStandIn(log: string[]): ImageCodec<SizedFile> {
  return {
    async decode(file) {
      const image: DecodedImage & { file: SizedFile } = { width: file.width, height: file.height, file, release: () => log.push('released') };
      return image;
    },
    encode(image, width, height, mimeType, quality) {
      log.push(`${width}x${height} ${mimeType} ${quality}`);
      const length = (image as DecodedImage & { file: SizedFile }).file.encodedLength ?? 100;
      return `data:${mimeType};base64,`.padEnd(length, 'A');
    },
  };
}
const file = (type: string, more: Partial<SizedFile> = {}): SizedFile => ({ type, size: 1000, width: 400, height: 300, ...more });

describe('preparing dropped pictures', () => {
  it('refuses 21 pictures as a whole, and a file too large or of another type', async () => {
    const log: string[] = [];
    const codec = canvasStandIn(log);
    await expect(prepareProseImageFiles(Array.from({ length: 21 }, () => file('image/png')), codec)).rejects.toThrow('TOO_MANY_IMAGES');
    await expect(prepareProseImageFiles([file('image/png'), file('image/png', { size: 25_000_000 })], codec)).rejects.toThrow('INVALID_IMAGE_FILE');
    await expect(prepareProseImageFiles([file('image/svg+xml')], codec)).rejects.toThrow('INVALID_IMAGE_FILE');
    expect(log).toEqual([]);
    expect(await prepareProseImageFiles(Array.from({ length: 20 }, () => file('IMAGE/PNG')), codec)).toHaveLength(20);
  });

  it('scales to at most 1920 pixels, keeps JPEG as JPEG and turns the others into PNG', async () => {
    const log: string[] = [];
    await prepareProseImageFiles(
      [file('image/jpeg', { width: 4000, height: 3000 }), file('image/gif', { width: 100, height: 50 }), file('image/webp', { width: 1, height: 5000 })],
      canvasStandIn(log),
    );
    expect(log).toEqual([
      '1920x1440 image/jpeg 0.85', 'released', '100x50 image/png 0.85', 'released', '1x1920 image/png 0.85', 'released',
    ]);
  });

  it.each([
    [4000, 3000, 1920, 1440],
    [1920, 1080, 1920, 1080],
    [800, 600, 800, 600],
    [5000, 1, 1920, 1],
    [3, 10_000, 1, 1920],
  ])('fits %i x %i into %i x %i', (width, height, fittedWidth, fittedHeight) => {
    expect(fittedImageSize(width, height)).toEqual({ width: fittedWidth, height: fittedHeight });
  });

  it('refuses a picture whose encoding grows past the limit, and releases it', async () => {
    const log: string[] = [];
    const big = file('image/png', { encodedLength: MAX_PROSE_IMAGE_DATA_URL + 1 });
    await expect(prepareProseImageFiles([big], canvasStandIn(log))).rejects.toThrow('IMAGE_TOO_LARGE');
    expect(log.at(-1)).toBe('released');
  });
});

describe('pictures in the manuscript', () => {
  const fixture = useContentFixture();

  async function controller(services = {}) {
    await seedDocument(fixture().context, plainDocument());
    const draft = await prepareProseManuscript(fixture().store, plainDocument(), { isNew: false, deferCreation: false, synchronize: true });
    return controllerOf(fixture(), draft, services);
  }

  it('stores dropped pictures as attachments and refuses the whole drop for one bad URL', async () => {
    const manuscript = await controller();
    const png = new Uint8Array([...PNG, 4, 2]);
    const images = await manuscript.importImages([imageDataUrl(png, 'image/png')]);
    const hash = await sha256Hex(png);
    expect(images).toEqual([{ src: `attachment:${hash}`, alt: '' }]);
    expect(await fixture().store.getAttachmentContent(hash)).toEqual({ bytes: png, mimeType: 'image/png' });

    const other = new Uint8Array([...PNG, 9]);
    await expect(manuscript.importImages([imageDataUrl(other, 'image/png'), 'data:image/png;base64,AAAA'])).rejects.toThrow('INVALID_IMAGE_DATA_URL');
    expect(await fixture().store.getAttachmentContent(await sha256Hex(other))).toBeUndefined();
  });

  it('shows stored pictures as data URLs, passes https through and downloads a missing picture once', async () => {
    const downloads: string[][] = [];
    const stored = await seedImageBytes(fixture().context, new Uint8Array([...PNG, 1]));
    const missing = 'c'.repeat(64);
    const manuscript = await controller({
      downloadAttachments: async (hashes: string[]) => {
        downloads.push(hashes);
      },
    });
    expect(await manuscript.resolveImage(`attachment:${stored}`)).toBe(imageDataUrl(new Uint8Array([...PNG, 1]), 'image/png'));
    expect(await manuscript.resolveImage('HTTPS://example.com/a.png')).toBe('HTTPS://example.com/a.png');
    expect(await manuscript.resolveImage('http://example.com/a.png')).toBeNull();
    expect(await manuscript.resolveImage(`attachment:${'C'.repeat(64)}`)).toBeNull();
    expect(await manuscript.resolveImage(`attachment:${missing}`)).toBeNull();
    expect(downloads).toEqual([[missing]]);
  });

  it('stores what the picker prepared and says how many pictures failed', async () => {
    const manuscript = await controller({
      pickImages: async () => ({ images: [{ bytes: new Uint8Array([...GIF, 1]), mimeType: 'image/gif' as const }], failures: 2 }),
    });
    const picked = await manuscript.pickImages();
    expect(picked).toEqual([{ src: `attachment:${await sha256Hex(new Uint8Array([...GIF, 1]))}`, alt: '' }]);
    expect(manuscript.getView().notice).toBe('2 images could not be processed. The others were saved.');
    await manuscript.detach();
    expect(await manuscript.pickImages()).toEqual([]);
  });
});
