import { canvasBlob, loadImageElement } from '@/images/canvasCodec';
import { fitSide, pickAndPrepareImage, releasePreparedImageCache } from '@/images';
import type { CharacterCrop } from '@/records';

/** Longest side of a picked portrait, and the side of a cropped one, in px. */
export const PORTRAIT_SIDE = 320;
const PORTRAIT_QUALITY = 0.85;

/** A portrait picture ready to store: its bytes and type, a URI that shows it, and its size. */
export interface PreparedPortrait {
  readonly bytes: Uint8Array;
  readonly mimeType: 'image/jpeg' | 'image/png';
  readonly previewUri: string;
  readonly width: number;
  readonly height: number;
}

// Draws the region of the picture at `uri` onto a canvas of the size and encodes it.
async function encodeRegion(
  uri: string, region: { x: number; y: number; width: number; height: number }, width: number, height: number, mimeType: PreparedPortrait['mimeType'],
): Promise<PreparedPortrait> {
  const image = await loadImageElement(uri);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('IMAGE_CANVAS_UNAVAILABLE');
  context.drawImage(image, region.x, region.y, region.width, region.height, 0, 0, width, height);
  const blob = await canvasBlob(canvas, mimeType, PORTRAIT_QUALITY);
  canvas.width = 0;
  canvas.height = 0;
  return { bytes: new Uint8Array(await blob.arrayBuffer()), mimeType, previewUri: URL.createObjectURL(blob), width, height };
}

/** One picked picture scaled to fit 320 px, JPEG kept as JPEG, anything else as PNG; nothing when none was chosen. */
export async function pickAndPrepareCharacterImage(): Promise<PreparedPortrait | undefined> {
  const picked = await pickAndPrepareImage();
  if (picked === undefined) return undefined;
  try {
    const size = fitSide(picked.width, picked.height, PORTRAIT_SIDE);
    const mimeType = picked.mimeType === 'image/jpeg' ? 'image/jpeg' : 'image/png';
    return await encodeRegion(picked.previewUri, { x: 0, y: 0, width: picked.width, height: picked.height }, size.width, size.height, mimeType);
  } finally {
    releasePreparedImageCache(picked.previewUri);
  }
}

/** The face square of the crop, cut from the picture and scaled to 320 x 320 in the picture's format. */
export function cropCharacterImage(picture: PreparedPortrait, crop: CharacterCrop): Promise<PreparedPortrait> {
  const side = Math.max(1, Math.floor(Math.min(picture.width, picture.height) / crop.zoom));
  const region = { x: Math.round((picture.width - side) * crop.x), y: Math.round((picture.height - side) * crop.y), width: side, height: side };
  return encodeRegion(picture.previewUri, region, PORTRAIT_SIDE, PORTRAIT_SIDE, picture.mimeType);
}

export { releasePreparedImageCache };
