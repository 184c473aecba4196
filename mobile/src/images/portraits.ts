import { canvasBlob, loadImageElement } from './canvasCodec';
import { pickAndPrepareImage } from './pickImages';
import { fitSide, type PreparedImage, releasePreparedImageCache } from './prepareImage';

/** Side of a stored character portrait, in px. */
export const PORTRAIT_SIDE = 320;
const PORTRAIT_QUALITY = 0.85;

/** A portrait crop: zoom at least 1, and the corner as fractions of the room left around the square. */
export interface PortraitCrop {
  readonly zoom: number;
  readonly x: number;
  readonly y: number;
}

// JPEG stays JPEG; anything else becomes PNG (keeps transparency).
const portraitType = (mimeType: string) => (mimeType === 'image/jpeg' ? 'image/jpeg' : 'image/png');

async function encodeRegion(
  source: PreparedImage, region: { x: number; y: number; width: number; height: number }, width: number, height: number,
): Promise<PreparedImage> {
  const image = await loadImageElement(source.previewUri);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  try {
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('IMAGE_CANVAS_UNAVAILABLE');
    context.drawImage(image, region.x, region.y, region.width, region.height, 0, 0, width, height);
    const mimeType = portraitType(source.mimeType);
    const blob = await canvasBlob(canvas, mimeType, PORTRAIT_QUALITY);
    return { bytes: new Uint8Array(await blob.arrayBuffer()), mimeType, previewUri: URL.createObjectURL(blob), width, height };
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

/** One chosen picture as a portrait within 320 px; nothing when the writer chose none. */
export async function pickAndPrepareCharacterImage(pick: () => Promise<PreparedImage | undefined> = pickAndPrepareImage): Promise<PreparedImage | undefined> {
  const picked = await pick();
  if (picked === undefined) return undefined;
  try {
    const size = fitSide(picked.width, picked.height, PORTRAIT_SIDE);
    return await encodeRegion(picked, { x: 0, y: 0, width: picked.width, height: picked.height }, size.width, size.height);
  } finally {
    releasePreparedImageCache(picked.previewUri);
  }
}

/** The square a crop cuts from a picture of the size: side floor(min side / zoom), corner placed by x and y. */
export function portraitSquare(width: number, height: number, crop: PortraitCrop): { x: number; y: number; side: number } {
  const side = Math.max(1, Math.floor(Math.min(width, height) / crop.zoom));
  return { x: Math.round((width - side) * crop.x), y: Math.round((height - side) * crop.y), side };
}

/** The cropped square of a portrait, scaled to 320 x 320. */
export function cropCharacterImage(portrait: PreparedImage, crop: PortraitCrop): Promise<PreparedImage> {
  const square = portraitSquare(portrait.width, portrait.height, crop);
  return encodeRegion(portrait, { x: square.x, y: square.y, width: square.side, height: square.side }, PORTRAIT_SIDE, PORTRAIT_SIDE);
}
