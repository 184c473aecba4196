import { bytesToBase64 } from '@/files';
import type { ImageCodec } from './prepareImage';

/** Loads a picture from a URI into an image element and answers it once decoded. */
export function loadImageElement(uri: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('IMAGE_DECODE_FAILED'));
    image.src = uri;
  });
}

/** A canvas of the size with the picture drawn on it; fails when the page gives no drawing context. */
export async function drawImage(uri: string, width: number, height: number): Promise<HTMLCanvasElement> {
  const image = await loadImageElement(uri);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('IMAGE_CANVAS_UNAVAILABLE');
  context.drawImage(image, 0, 0, width, height);
  return canvas;
}

/** The canvas encoded as a blob of the type; fails when the encoder gives nothing. */
export function canvasBlob(canvas: HTMLCanvasElement, mimeType: string, quality: number): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('IMAGE_ENCODE_FAILED'))), mimeType, quality);
  });
}

/** The page's own codec: fetches the bytes of a URI, draws on a canvas and encodes. */
export const canvasImageCodec: ImageCodec = {
  async readBytes(uri) {
    const response = await fetch(uri);
    return new Uint8Array(await response.arrayBuffer());
  },
  async encode(uri, width, height, mimeType, quality) {
    const canvas = await drawImage(uri, width, height);
    const blob = await canvasBlob(canvas, mimeType, quality);
    canvas.width = 0;
    canvas.height = 0;
    return { bytes: new Uint8Array(await blob.arrayBuffer()), uri: URL.createObjectURL(blob) };
  },
};

// A region of the picture drawn at `width` (height in proportion) and encoded as JPEG; nothing when the encoder gives nothing.
export async function jpegDataUrl(
  image: HTMLImageElement, region: { x: number; y: number; width: number; height: number }, width: number, quality: number,
): Promise<string | undefined> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = Math.max(1, Math.round((region.height * width) / Math.max(1, region.width)));
  try {
    const context = canvas.getContext('2d');
    if (context === null) return undefined;
    context.drawImage(image, region.x, region.y, region.width, region.height, 0, 0, canvas.width, canvas.height);
    const blob = await canvasBlob(canvas, 'image/jpeg', quality).catch(() => undefined);
    if (blob === undefined || blob.size === 0) return undefined;
    return `data:image/jpeg;base64,${bytesToBase64(new Uint8Array(await blob.arrayBuffer()))}`;
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

/** The whole of a decoded picture, as a region. */
export const wholeImage = (image: HTMLImageElement) => ({ x: 0, y: 0, width: image.naturalWidth, height: image.naturalHeight });
