// Font files the PDF export embeds besides the reading fonts, taken from Debian's packages at build time
// and served under the asset names the web app asks for: the outline emoji font (colour bitmap emoji fonts
// cannot be embedded in a PDF) and a face for the Han and Kana the Korean text font lacks.
import { readFileSync } from 'node:fs';

export const EMOJI_FONT_FILE = '/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf';
/** Where the web app fetches it, without the leading slash. */
export const EMOJI_FONT_ASSET = 'assets/assets/fonts/NotoEmoji.ttf';

export const FALLBACK_FONT_FILE = '/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf';
/** Where the web app fetches it, without the leading slash. */
export const FALLBACK_FONT_ASSET = 'assets/assets/fonts/DroidSansFallbackFull.ttf';

function fontBytes(file, what, debianPackage) {
  try {
    return readFileSync(file);
  } catch (error) {
    throw new Error(`The PDF ${what} font ${file} is missing: install the Debian package ${debianPackage} (${error.message})`);
  }
}

// Vite plugin: one font in the build's assets, and on the development server.
function fontAsset(name, file, asset, what, debianPackage) {
  return {
    name,
    configureServer(server) {
      server.middlewares.use(`/${asset}`, (_request, response) => {
        response.setHeader('Content-Type', 'font/ttf');
        response.end(fontBytes(file, what, debianPackage));
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: asset, source: fontBytes(file, what, debianPackage) });
    },
  };
}

/** Vite plugin: the emoji font (Debian's fonts-symbola). */
export function emojiFontAsset() {
  return fontAsset('tavrin-emoji-font', EMOJI_FONT_FILE, EMOJI_FONT_ASSET, 'emoji', 'fonts-symbola');
}

/** Vite plugin: the Han and Kana fall-back font (Debian's fonts-droid-fallback). */
export function fallbackFontAsset() {
  return fontAsset('tavrin-fallback-font', FALLBACK_FONT_FILE, FALLBACK_FONT_ASSET, 'fall-back', 'fonts-droid-fallback');
}
