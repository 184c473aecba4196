// The outline emoji font the PDF export embeds (colour bitmap emoji fonts cannot be embedded in a PDF).
// Debian's fonts-symbola provides it; the build serves it under the asset name the web app asks for.
import { readFileSync } from 'node:fs';

export const EMOJI_FONT_FILE = '/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf';
/** Where the web app fetches it, without the leading slash. */
export const EMOJI_FONT_ASSET = 'assets/assets/fonts/NotoEmoji.ttf';

function fontBytes() {
  try {
    return readFileSync(EMOJI_FONT_FILE);
  } catch (error) {
    throw new Error(`The PDF emoji font ${EMOJI_FONT_FILE} is missing: install the Debian package fonts-symbola (${error.message})`);
  }
}

/** Vite plugin: the emoji font in the build's assets, and on the development server. */
export function emojiFontAsset() {
  return {
    name: 'tavrin-emoji-font',
    configureServer(server) {
      server.middlewares.use(`/${EMOJI_FONT_ASSET}`, (_request, response) => {
        response.setHeader('Content-Type', 'font/ttf');
        response.end(fontBytes());
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: EMOJI_FONT_ASSET, source: fontBytes() });
    },
  };
}
