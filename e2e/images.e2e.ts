import { expect, test, type Page } from '@playwright/test';
import type { TavrinImagesHarness } from './harness/images';
import { HARNESS_ORIGIN } from './origins';

const HARNESS = `${HARNESS_ORIGIN}/images.html`;

declare global {
  interface Window {
    tavrinImages: TavrinImagesHarness;
  }
}

// The harness page, once its modules are loaded.
async function openHarness(page: Page): Promise<void> {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
}

test('thumbnails, portrait crops and refused files, with the browser\'s own decoder and encoder', async ({ page }) => {
  await openHarness(page);
  const result = await page.evaluate(async () => {
    const images = window.tavrinImages;
    // A 1000 x 800 picture with a gradient, as a PNG data URL and as a file.
    const canvas = document.createElement('canvas');
    canvas.width = 1000;
    canvas.height = 800;
    const context = canvas.getContext('2d')!;
    const gradient = context.createLinearGradient(0, 0, 1000, 800);
    gradient.addColorStop(0, '#c33');
    gradient.addColorStop(1, '#33c');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 1000, 800);
    const dataUrl = canvas.toDataURL('image/png');
    const png = await (await fetch(dataUrl)).blob();
    const size = async (uri: string) => {
      const bitmap = await createImageBitmap(await (await fetch(uri)).blob());
      return [bitmap.width, bitmap.height];
    };

    const thumbnail = await images.createPersistentThumbnail(dataUrl);
    const publication = await images.publicationThumbnail(dataUrl);
    const { images: prepared, failures } = await images.prepareDroppedFiles([
      new File([png], 'photo.png', { type: 'image/png' }),
      new File(['<svg xmlns="http://www.w3.org/2000/svg"/>'], 'drawing.SVG', { type: '' }),
    ]);
    const portrait = await images.cropCharacterImage(prepared[0], { zoom: 2, x: 0.5, y: 0.5 });
    const stored = { getAttachmentContent: async () => ({ bytes: new Uint8Array(await png.arrayBuffer()), mimeType: 'image/png' }) };
    const shared = await images.publicationImage(stored, 'hash', async () => undefined, { illustrationCrop: { zoom: 2, x: 0, y: 0 } });
    const missing = await images.publicationImage({ getAttachmentContent: async () => undefined }, 'hash', async () => undefined)
      .then(() => 'found', (error: Error) => error.message);
    return {
      thumbnail: [thumbnail?.slice(0, 23), await size(thumbnail!)],
      publication: [publication?.slice(0, 23), await size(publication!), publication!.length - 23],
      prepared: [prepared.length, prepared[0].mimeType, prepared[0].width, prepared[0].height],
      failures,
      portrait: [portrait.mimeType, portrait.width, portrait.height, await size(portrait.previewUri)],
      shared: await size(shared),
      missing,
      notAnImage: await images.publicationThumbnail('data:image/svg+xml;base64,PHN2Zy8+'),
    };
  });
  expect(result.thumbnail).toEqual(['data:image/jpeg;base64,', [96, 77]]);
  expect(result.publication[0]).toBe('data:image/jpeg;base64,');
  expect(result.publication[1]).toEqual([600, 480]);
  expect(result.publication[2]).toBeLessThanOrEqual(89_000);
  expect(result.prepared).toEqual([1, 'image/png', 1000, 800]);
  expect(result.failures).toEqual([{ name: 'drawing.SVG', reason: 'SVG_NOT_ALLOWED' }]);
  expect(result.portrait).toEqual(['image/png', 320, 320, [320, 320]]);
  expect(result.shared).toEqual([256, 256]);
  expect(result.missing).toBe('PUBLIC_IMAGE_MISSING');
  expect(result.notAnImage).toBeUndefined();
});

test('a publication\'s pictures: fetched through sync when missing, a portrait cut to its crop, an undrawable one refused', async ({ page }) => {
  await openHarness(page);
  const result = await page.evaluate(async () => {
    const images = window.tavrinImages;
    // A 1000 x 800 picture: its left half red, its right half blue.
    const canvas = document.createElement('canvas');
    canvas.width = 1000;
    canvas.height = 800;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#d00';
    context.fillRect(0, 0, 500, 800);
    context.fillStyle = '#00d';
    context.fillRect(500, 0, 500, 800);
    const png = new Uint8Array(await (await (await fetch(canvas.toDataURL('image/png'))).blob()).arrayBuffer());
    const held = new Map<string, { bytes: Uint8Array; mimeType: string }>([['broken', { bytes: new Uint8Array([0xff, 0xd8, 1, 2, 3]), mimeType: 'image/jpeg' }]]);
    const downloads: string[][] = [];
    const image = images.applicationPublicationImage({
      getRepository: async () => ({ getAttachmentContent: async (hash: string) => held.get(hash) }) as never,
      // Sync brings the picture this device lacked.
      downloadAttachments: async (hashes: readonly string[]) => {
        downloads.push([...hashes]);
        held.set('picture', { bytes: png, mimeType: 'image/png' });
        return 1;
      },
    });
    const pixel = async (uri: string, x: number, y: number) => {
      const bitmap = await createImageBitmap(await (await fetch(uri)).blob());
      const probe = document.createElement('canvas');
      probe.width = bitmap.width;
      probe.height = bitmap.height;
      const drawn = probe.getContext('2d')!;
      drawn.drawImage(bitmap, 0, 0);
      const [r, , b] = drawn.getImageData(x, y, 1, 1).data;
      return { size: [bitmap.width, bitmap.height], red: r > b };
    };
    const picture = await image('picture');
    const right = await image('picture', { id: 'c', name: 'Mira', alias: 'mira', illustrationAttachmentId: 'picture', illustrationCrop: { zoom: 2, x: 1, y: 0 } });
    const left = await image('picture', { id: 'c', name: 'Mira', alias: 'mira', illustrationAttachmentId: 'picture', illustrationCrop: { zoom: 2, x: 0, y: 0 } });
    const broken = await image('broken').then((uri) => uri.slice(0, 30), (error: Error) => error.message);
    const gone = await image('gone').then(() => 'found', (error: Error) => error.message);
    return {
      downloads,
      picture: [picture.slice(0, 23), (await pixel(picture, 10, 10)).size],
      right: await pixel(right, 128, 128),
      left: await pixel(left, 128, 128),
      broken,
      gone,
    };
  });
  expect(result.downloads).toEqual([['picture'], ['gone']]);
  expect(result.picture).toEqual(['data:image/jpeg;base64,', [1000, 800]]);
  // A zoom of 2 keeps a 400 px square: at the right edge it is all blue, at the left all red.
  expect(result.right).toEqual({ size: [256, 256], red: false });
  expect(result.left).toEqual({ size: [256, 256], red: true });
  expect(result.broken).toBe('PUBLIC_IMAGE_MISSING');
  expect(result.gone).toBe('PUBLIC_IMAGE_MISSING');
});
