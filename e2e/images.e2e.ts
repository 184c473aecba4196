import { expect, test } from '@playwright/test';
import type { TavrinImagesHarness } from './harness/images';
import { HARNESS_ORIGIN } from './origins';

const HARNESS = `${HARNESS_ORIGIN}/images.html`;

declare global {
  interface Window {
    tavrinImages: TavrinImagesHarness;
  }
}

test('thumbnails, portrait crops and refused files, with the browser\'s own decoder and encoder', async ({ page }) => {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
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
