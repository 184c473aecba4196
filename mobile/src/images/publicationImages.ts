// Pictures of a public share travel inside its sealed snapshot as JPEG data addresses, scaled down so a
// snapshot stays within the upload limit.
import { bytesToBase64 } from '@/files';
import { canvasBlob, drawImage, loadImageElement } from './canvasCodec';

const PUBLICATION_QUALITY = 0.8;
const THUMBNAIL_QUALITY = 0.55;
const THUMBNAIL_WIDTHS = [600, 400, 256] as const;
const THUMBNAIL_MAX_BASE64 = 89_000;

async function jpegDataUri(source: string, maxWidth: number, quality: number): Promise<string> {
  const image = await loadImageElement(source);
  const width = Math.max(1, Math.min(maxWidth, image.naturalWidth));
  const height = Math.max(1, Math.round((image.naturalHeight * width) / Math.max(1, image.naturalWidth)));
  const blob = await canvasBlob(await drawImage(source, width, height), 'image/jpeg', quality);
  return `data:image/jpeg;base64,${bytesToBase64(new Uint8Array(await blob.arrayBuffer()))}`;
}

/** A stored picture as a JPEG data address at most `maxWidth` pixels wide (1200 for pictures, 256 for portraits). */
export function publicationImage(bytes: Uint8Array, mimeType: string, maxWidth: number): Promise<string> {
  return jpegDataUri(`data:${mimeType};base64,${bytesToBase64(bytes)}`, maxWidth, PUBLICATION_QUALITY);
}

/** The preview card's picture: the first of 600, 400 and 256 pixels wide whose Base64 fits; nothing when none does. */
export async function publicationThumbnail(dataUri: string): Promise<string | undefined> {
  if (!/^data:image\/(jpeg|png);base64,/.test(dataUri)) return undefined;
  for (const width of THUMBNAIL_WIDTHS) {
    const uri = await jpegDataUri(dataUri, width, THUMBNAIL_QUALITY);
    if (uri.length - uri.indexOf(',') - 1 <= THUMBNAIL_MAX_BASE64) return uri;
  }
  return undefined;
}
