import { apiFetch, ApiError } from '@/api';
import { sha256Hex } from '@/storage/randomness';
import { requestAbort } from './abort';
import { fontCatalog } from './fontCatalog';
import { readCachedFont, writeCachedFont } from './fontCache';
import { createRemoteFontLoader } from './remoteFontLoader';

/** Bytes per download part. */
export const FONT_PART_BYTES = 2_500_000;
/** Time allowed for one part. */
export const FONT_PART_TIMEOUT_MS = 30_000;
/** Fonts the backend gives without a device session. */
const PUBLIC_FONTS = new Set(['inter', 'noto']);

/** Downloads a catalogue file in parts of 2,500,000 bytes, each limited to 30 s. */
export async function downloadFont(address: string, signal: AbortSignal): Promise<Uint8Array> {
  const entry = fontCatalog.find((candidate) => candidate.address === address);
  if (!entry) throw new Error('Unknown font asset');
  const buffer = new Uint8Array(entry.size);
  for (let part = 0; FONT_PART_BYTES * part < entry.size; part += 1) {
    const limit = requestAbort(signal, FONT_PART_TIMEOUT_MS);
    try {
      let response: Response;
      try {
        response = await apiFetch(`${address}?part=${part}`, { signal: limit.signal }, { authenticated: !PUBLIC_FONTS.has(entry.font) });
      } catch (error) {
        if (error instanceof ApiError) throw new Error(`Font download failed (${error.status})`);
        throw error;
      }
      const bytes = new Uint8Array(await response.arrayBuffer());
      const offset = FONT_PART_BYTES * part;
      // A part that would run past the catalogue size cannot be the catalogued file.
      if (offset + bytes.byteLength > entry.size) throw new Error('Downloaded font integrity check failed');
      buffer.set(bytes, offset);
    } finally {
      limit.dispose();
    }
  }
  return buffer;
}

/** Registers the bytes as a font face of the page under the alias. */
export async function registerFontFace(alias: string, bytes: Uint8Array): Promise<void> {
  const face = new FontFace(alias, bytes.slice().buffer);
  await face.load();
  document.fonts.add(face);
}

const loader = createRemoteFontLoader(fontCatalog, {
  hash: (bytes) => sha256Hex(bytes),
  read: readCachedFont,
  write: writeCachedFont,
  download: downloadFont,
  register: registerFontFace,
});

/** Fetches (from the cache or the backend) and registers every file of a reading font. */
export const loadRemoteFont = (font: string, signal?: AbortSignal): Promise<void> => loader.load(font, signal);
/** The bytes of the font file registered under an alias (the PDF export embeds them). */
export const getRemoteFontBytes = (alias: string): Promise<Uint8Array> => loader.bytes(alias);
/** True when every file of the font is in the cache with the right length and digest. */
export const isFontDownloaded = (font: string): Promise<boolean> => loader.isDownloaded(font);

/** Address of the outline emoji font in the application's assets (the web build puts it there). */
export const PDF_EMOJI_FONT_URL = '/assets/assets/fonts/NotoEmoji.ttf';

/** The emoji font's bytes for the PDF export. */
export async function getPdfEmojiFontBytes(): Promise<Uint8Array> {
  const response = await fetch(PDF_EMOJI_FONT_URL);
  if (!response.ok) throw new Error('PDF emoji font unavailable');
  return new Uint8Array(await response.arrayBuffer());
}

/** Address of the PDF export's face for the Han and Kana the Korean text font lacks (the web build puts it there). */
export const PDF_FALLBACK_FONT_URL = '/assets/assets/fonts/DroidSansFallbackFull.ttf';

/** The fall-back font's bytes for the PDF export. */
export async function getPdfFallbackFontBytes(): Promise<Uint8Array> {
  const response = await fetch(PDF_FALLBACK_FONT_URL);
  if (!response.ok) throw new Error('PDF fall-back font unavailable');
  return new Uint8Array(await response.arrayBuffer());
}
