import { bytesToBase64 } from '@/files';
import { canvasBlob, loadImageElement } from './canvasCodec';

const THUMBNAIL_WIDTH = 96;
const THUMBNAIL_QUALITY = 0.65;

/** A small persistent thumbnail of a picture: 96 px wide, JPEG quality 0.65, as a data URL; nothing when none is made. */
export async function createPersistentThumbnail(uri: string): Promise<string | undefined> {
  const image = await loadImageElement(uri);
  const height = Math.max(1, Math.round((image.naturalHeight * THUMBNAIL_WIDTH) / Math.max(1, image.naturalWidth)));
  const canvas = document.createElement('canvas');
  canvas.width = THUMBNAIL_WIDTH;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (context === null) return undefined;
  context.drawImage(image, 0, 0, THUMBNAIL_WIDTH, height);
  const blob = await canvasBlob(canvas, 'image/jpeg', THUMBNAIL_QUALITY).catch(() => undefined);
  if (blob === undefined || blob.size === 0) return undefined;
  return `data:image/jpeg;base64,${bytesToBase64(new Uint8Array(await blob.arrayBuffer()))}`;
}
