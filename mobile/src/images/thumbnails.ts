import { jpegDataUrl, loadImageElement, wholeImage } from './canvasCodec';

const THUMBNAIL_WIDTH = 96;
const THUMBNAIL_QUALITY = 0.65;

/** A small persistent thumbnail of a picture: 96 px wide, JPEG quality 0.65, as a data URL; nothing when none is made. */
export async function createPersistentThumbnail(uri: string): Promise<string | undefined> {
  const image = await loadImageElement(uri);
  return jpegDataUrl(image, wholeImage(image), THUMBNAIL_WIDTH, THUMBNAIL_QUALITY);
}
