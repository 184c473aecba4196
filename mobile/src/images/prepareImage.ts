import { i18n } from '@/i18n/i18n';

/** Longest side of a stored picture, in px. */
export const MAX_IMAGE_SIDE = 1600;
/** Most bytes of a stored JPEG. */
export const JPEG_MAX_BYTES = 5_242_880;
/** Most bytes of a stored PNG. */
export const PNG_MAX_BYTES = 5_242_880;
/** Most bytes of a stored GIF. */
export const GIF_MAX_BYTES = 5_242_880;

/** The JPEG encodings tried in order: maximum side and quality. */
export const JPEG_STEPS: readonly { readonly side: number; readonly quality: number }[] = [
  { side: 1600, quality: 0.82 },
  { side: 1440, quality: 0.74 },
  { side: 1280, quality: 0.66 },
  { side: 1080, quality: 0.58 },
];

/** A picture ready to be stored: its bytes and type, a URI that shows it, and its size. */
export interface PreparedImage {
  readonly bytes: Uint8Array;
  readonly mimeType: 'image/jpeg' | 'image/png' | 'image/gif';
  /** Shows the prepared picture; a "blob:" URI is owned by the caller and released with `releasePreparedImageCache`. */
  readonly previewUri: string;
  readonly width: number;
  readonly height: number;
}

/** A picture that could not be prepared: its name and why. */
export interface ImageFailure {
  readonly name: string;
  readonly reason: string;
}

/** A picture to prepare: where it is, its size, type and file name as far as they are known. */
export interface ImageSource {
  readonly uri: string;
  readonly width: number;
  readonly height: number;
  readonly mimeType?: string;
  readonly fileName?: string;
}

/** Reads and re-encodes pictures; the page's canvas in the application. */
export interface ImageCodec {
  readBytes(uri: string): Promise<Uint8Array>;
  /** The picture drawn at the size and encoded, with a "blob:" URI that shows it. */
  encode(uri: string, width: number, height: number, mimeType: 'image/jpeg' | 'image/png', quality: number): Promise<{ bytes: Uint8Array; uri: string }>;
}

/** Sides that fit `max`: unchanged when the larger is at most `max`, else scaled, rounded and at least 1. */
export function fitSide(width: number, height: number, max: number): { width: number; height: number } {
  const larger = Math.max(width, height);
  if (larger <= max) return { width, height };
  const scale = max / larger;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Revokes a "blob:" URI of a prepared picture; other URIs need nothing. */
export function releasePreparedImageCache(uri: string | undefined): void {
  if (uri?.startsWith('blob:')) URL.revokeObjectURL(uri);
}

const is = (type: string, name: string, mime: string, extension: string) => type === mime || name.toLowerCase().endsWith(extension);

/** SVG is never stored (it can carry scripts): by its type or a name ending in ".svg", any case. */
export function refuseSvg(mimeType: string | undefined, name: string): void {
  if (is((mimeType ?? '').toLowerCase(), name, 'image/svg+xml', '.svg')) throw new Error('SVG_NOT_ALLOWED');
}

async function readAll(codec: ImageCodec, uri: string): Promise<Uint8Array> {
  let bytes: Uint8Array;
  try {
    bytes = await codec.readBytes(uri);
  } catch {
    throw new Error(i18n.t('appMessages.message173'));
  }
  if (bytes.length === 0) throw new Error(i18n.t('appMessages.message172'));
  return bytes;
}

async function prepareJpeg(source: ImageSource, codec: ImageCodec): Promise<PreparedImage> {
  let kept: { bytes: Uint8Array; uri: string; width: number; height: number } | undefined;
  for (const step of JPEG_STEPS) {
    const size = fitSide(source.width, source.height, step.side);
    const encoded = await codec.encode(source.uri, size.width, size.height, 'image/jpeg', step.quality);
    if (kept === undefined || encoded.bytes.length < kept.bytes.length) {
      releasePreparedImageCache(kept?.uri);
      kept = { ...encoded, ...size };
    } else {
      releasePreparedImageCache(encoded.uri);
    }
    if (kept.bytes.length <= JPEG_MAX_BYTES) {
      return { bytes: kept.bytes, mimeType: 'image/jpeg', previewUri: kept.uri, width: kept.width, height: kept.height };
    }
  }
  releasePreparedImageCache(kept?.uri);
  throw new Error('IMAGE_TOO_LARGE');
}

/**
 * Prepares a picked or dropped picture for storing: SVG is refused; a GIF is kept byte for byte (at most
 * 5 MiB); a PNG is re-encoded as PNG within 1600 px (at most 5 MiB); anything else becomes the smallest
 * JPEG of the encoding steps, returned as soon as one is at most 5 MiB.
 */
export async function prepareAsset(source: ImageSource, codec: ImageCodec): Promise<PreparedImage> {
  const name = source.fileName || source.uri;
  const type = (source.mimeType ?? '').toLowerCase();
  refuseSvg(type, name);
  if (is(type, name, 'image/gif', '.gif')) {
    const bytes = await readAll(codec, source.uri);
    if (bytes.length > GIF_MAX_BYTES) throw new Error('GIF_TOO_LARGE');
    return { bytes, mimeType: 'image/gif', previewUri: source.uri, width: source.width, height: source.height };
  }
  if (is(type, name, 'image/png', '.png')) {
    const size = fitSide(source.width, source.height, MAX_IMAGE_SIDE);
    const encoded = await codec.encode(source.uri, size.width, size.height, 'image/png', 1);
    if (encoded.bytes.length > PNG_MAX_BYTES) {
      releasePreparedImageCache(encoded.uri);
      throw new Error('PNG_TOO_LARGE');
    }
    return { bytes: encoded.bytes, mimeType: 'image/png', previewUri: encoded.uri, ...size };
  }
  return prepareJpeg(source, codec);
}
