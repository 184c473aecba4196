/** Most picture files one drop or paste may bring. */
export const MAX_PROSE_IMAGE_FILES = 20;
/** Most bytes a picture file may have before it is prepared: 20 MiB. */
export const MAX_PROSE_IMAGE_FILE_BYTES = 20_971_520;
/** Longest side of a prepared picture, in pixels. */
export const MAX_PROSE_IMAGE_SIDE = 1920;
/** Longest data URL a prepared picture may become. */
export const MAX_PROSE_IMAGE_DATA_URL = 4_194_304;

const ACCEPTED_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];

/** A picture file as the page receives it from a drop, a paste or a file input. */
export interface ImageFileLike {
  readonly type: string;
  readonly size: number;
}

/** A decoded picture, drawn by the codec that decoded it and released once drawn. */
export interface DecodedImage {
  readonly width: number;
  readonly height: number;
  release(): void;
}

/** Decodes picture files and draws them at a size as an encoded data URL. */
export interface ImageCodec<File extends ImageFileLike = ImageFileLike> {
  decode(file: File): Promise<DecodedImage>;
  /** The picture drawn at the size and encoded; null when no drawing context can be had. */
  encode(image: DecodedImage, width: number, height: number, mimeType: 'image/jpeg' | 'image/png', quality: number): string | null;
}

/** The size a picture is drawn at: its longer side at most 1920 pixels, never enlarged, each side at least 1. */
export function fittedImageSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_PROSE_IMAGE_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function assertImageFile(file: ImageFileLike): void {
  if (!ACCEPTED_TYPES.includes(file.type.toLowerCase()) || file.size > MAX_PROSE_IMAGE_FILE_BYTES) {
    throw new Error('INVALID_IMAGE_FILE');
  }
}

/**
 * Prepares dropped or pasted picture files for the editor: at most 20 files ("TOO_MANY_IMAGES") of the four
 * picture types and at most 20 MiB each ("INVALID_IMAGE_FILE"), each scaled to at most 1920 pixels and
 * re-encoded (a JPEG as JPEG at quality 0.85, any other as PNG) into a data URL of at most 4,194,304
 * characters ("IMAGE_TOO_LARGE"). Every file is checked before any is decoded.
 */
export async function prepareProseImageFiles<File extends ImageFileLike = Blob>(
  files: readonly File[],
  codec: ImageCodec<File> = canvasImageCodec as unknown as ImageCodec<File>,
): Promise<string[]> {
  if (files.length > MAX_PROSE_IMAGE_FILES) throw new Error('TOO_MANY_IMAGES');
  files.forEach(assertImageFile);
  const prepared: string[] = [];
  for (const file of files) {
    let image: DecodedImage;
    try {
      image = await codec.decode(file);
    } catch {
      throw new Error('IMAGE_DECODE_FAILED');
    }
    try {
      const size = fittedImageSize(image.width, image.height);
      const jpeg = file.type.toLowerCase() === 'image/jpeg';
      const dataUrl = codec.encode(image, size.width, size.height, jpeg ? 'image/jpeg' : 'image/png', 0.85);
      if (dataUrl === null) throw new Error('IMAGE_DECODE_FAILED');
      if (dataUrl.length > MAX_PROSE_IMAGE_DATA_URL) throw new Error('IMAGE_TOO_LARGE');
      prepared.push(dataUrl);
    } finally {
      image.release();
    }
  }
  return prepared;
}

interface BitmapImage extends DecodedImage {
  readonly bitmap: ImageBitmap;
}

/** The page's own picture codec: the browser decodes the file and a canvas draws and encodes it. */
export const canvasImageCodec: ImageCodec<Blob> = {
  async decode(file) {
    const bitmap = await createImageBitmap(file);
    const image: BitmapImage = { width: bitmap.width, height: bitmap.height, bitmap, release: () => bitmap.close() };
    return image;
  },
  encode(image, width, height, mimeType, quality) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (context === null) return null;
    context.drawImage((image as BitmapImage).bitmap, 0, 0, width, height);
    return canvas.toDataURL(mimeType, quality);
  },
};
