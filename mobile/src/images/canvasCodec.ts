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
