import type { ImageMimeType } from '@/records';

/** Most bytes a picture dropped or pasted into the editor may have: 3 MiB. */
export const MAX_IMPORTED_IMAGE_BYTES = 3_145_728;

const DATA_URL = /^data:(image\/(?:jpeg|png|gif|webp));base64,([A-Za-z0-9+/=\s]*)$/;
// Longest Base64 text that can hold the largest allowed picture.
const MAX_BASE64_CHARACTERS = Math.ceil(MAX_IMPORTED_IMAGE_BYTES / 3) * 4;

const SIGNATURES: Record<ImageMimeType, (bytes: Uint8Array) => boolean> = {
  'image/jpeg': (bytes) => startsWith(bytes, [0xff, 0xd8]),
  'image/png': (bytes) => startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  'image/gif': (bytes) => startsWith(bytes, ascii('GIF87a')) || startsWith(bytes, ascii('GIF89a')),
  'image/webp': (bytes) => startsWith(bytes, ascii('RIFF')) && startsWith(bytes.subarray(8), ascii('WEBP')),
};

function ascii(text: string): number[] {
  return Array.from(text, (character) => character.charCodeAt(0));
}

function startsWith(bytes: Uint8Array, prefix: readonly number[]): boolean {
  return bytes.length >= prefix.length && prefix.every((byte, index) => bytes[index] === byte);
}

function invalid(): never {
  throw new Error('INVALID_IMAGE_DATA_URL');
}

/**
 * The bytes and type of a picture given as a Base64 data URL of a JPEG, PNG, GIF or WebP image: 1 byte to
 * 3 MiB that begin with the format's signature; anything else fails with "INVALID_IMAGE_DATA_URL".
 */
export function decodeValidatedImageDataUrl(dataUrl: string): { bytes: Uint8Array; mimeType: ImageMimeType } {
  const match = DATA_URL.exec(dataUrl);
  if (match === null) invalid();
  const mimeType = match[1] as ImageMimeType;
  const base64 = match[2].replace(/\s+/g, '');
  if (base64 === '' || base64.length > MAX_BASE64_CHARACTERS + 4) invalid();
  let binary: string;
  try {
    binary = atob(base64);
  } catch {
    invalid();
  }
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  if (bytes.length > MAX_IMPORTED_IMAGE_BYTES || !SIGNATURES[mimeType](bytes)) invalid();
  return { bytes, mimeType };
}

// Binary strings are built a slice at a time (argument lists have limits); the Base64 encoding runs once.
const SLICE = 0x8000;

/** The bytes as a "data:" URL of the given type. */
export function imageDataUrl(bytes: Uint8Array, mimeType: string): string {
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + SLICE));
  }
  return `data:${mimeType};base64,${btoa(binary)}`;
}
