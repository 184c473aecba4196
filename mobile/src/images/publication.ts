import { jpegDataUrl, loadImageElement, wholeImage as whole } from './canvasCodec';
import type { PortraitCrop } from './portraits';

const THUMBNAIL_WIDTHS = [600, 400, 256];
const THUMBNAIL_QUALITY = 0.55;
/** Most Base64 characters of a publication thumbnail. */
export const PUBLICATION_THUMBNAIL_CHARACTERS = 89_000;
const IMAGE_QUALITY = 0.72;
const PORTRAIT_WIDTH = 256;
const IMAGE_WIDTH = 1200;
const JPEG_PREFIX = 'data:image/jpeg;base64,';

/** A shared document's thumbnail: the first of 600, 400, 256 px wide whose Base64 fits 89,000 characters. */
export async function publicationThumbnail(dataUrl: string): Promise<string | undefined> {
  if (!/^data:image\/(jpeg|png);base64,/.test(dataUrl)) return undefined;
  const image = await loadImageElement(dataUrl);
  for (const width of THUMBNAIL_WIDTHS) {
    const thumbnail = await jpegDataUrl(image, whole(image), width, THUMBNAIL_QUALITY);
    if (thumbnail !== undefined && thumbnail.length - JPEG_PREFIX.length <= PUBLICATION_THUMBNAIL_CHARACTERS) return thumbnail;
  }
  return undefined;
}

/** The stored bytes of an attachment, as the content store gives them. */
export interface AttachmentSource {
  getAttachmentContent(hash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
}

/**
 * A shared picture as a JPEG data URL: fetched first when the device lacks it; a portrait cut to its
 * character's crop and 256 px wide, any other picture at most 1200 px wide.
 */
export async function publicationImage(
  store: AttachmentSource, hash: string, download: (hashes: string[]) => Promise<void>, character?: { illustrationCrop?: PortraitCrop },
): Promise<string> {
  let content = await store.getAttachmentContent(hash);
  if (content === undefined) {
    await download([hash]);
    content = await store.getAttachmentContent(hash);
  }
  if (content === undefined) throw new Error('PUBLIC_IMAGE_MISSING');
  const uri = URL.createObjectURL(new Blob([content.bytes as BlobPart], { type: content.mimeType }));
  try {
    // A picture the page cannot draw cannot be re-encoded either; it is never shipped as stored.
    const image = await loadImageElement(uri).catch(() => {
      throw new Error('PUBLIC_IMAGE_MISSING');
    });
    let result: string | undefined;
    if (character !== undefined) {
      const crop = character.illustrationCrop;
      let region = whole(image);
      if (crop !== undefined) {
        const side = Math.min(image.naturalWidth, image.naturalHeight) / crop.zoom;
        region = {
          x: Math.max(0, (image.naturalWidth - side) * crop.x), y: Math.max(0, (image.naturalHeight - side) * crop.y), width: side, height: side,
        };
      }
      result = await jpegDataUrl(image, region, PORTRAIT_WIDTH, IMAGE_QUALITY);
    } else {
      result = await jpegDataUrl(image, whole(image), Math.min(IMAGE_WIDTH, image.naturalWidth), IMAGE_QUALITY);
    }
    if (result === undefined) throw new Error('PUBLIC_IMAGE_MISSING');
    return result;
  } finally {
    URL.revokeObjectURL(uri);
  }
}
