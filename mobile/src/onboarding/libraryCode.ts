// The library code as the writer keeps it: on the clipboard, as a text file or as an image, always
// with a leading "#".
import { copyText } from '@/clipboard';
import { downloadFile, saveDesktopFile } from '@/files';
import { i18n } from '@/i18n';

/** How a save of a library code file ended: written, dialog closed, or handed to the browser's downloads. */
export type LibraryCodeSaveResult = 'saved' | 'cancelled' | 'download-requested';

/** File name of the library code as text. */
export const LIBRARY_CODE_TEXT_FILE = 'tavrin-library-code.txt';
/** File name of the library code as an image. */
export const LIBRARY_CODE_IMAGE_FILE = 'tavrin-library-code.svg';

/** The code as it is shown and copied. */
export const displayedLibraryCode = (code: string) => `#${code}`;

/** Puts "#" and the code on the clipboard. */
export function copyLibraryCode(code: string): Promise<void> {
  return copyText(displayedLibraryCode(code));
}

const escapeText = (text: string) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

/**
 * The library code card as SVG text, 1200 x 800: the translated title above "#" and the code. The code
 * loses every character that could end its text or attribute (< > & " '), and the title is escaped,
 * so no value can add markup to the image.
 */
export function libraryCodeSvg(code: string, title: string = i18n.t('onboarding.libraryCodeImageTitle')): string {
  const safeCode = code.replace(/[<>&"']/g, '');
  return [
    '<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800" viewBox="0 0 1200 800">',
    '<rect x="0" y="0" width="1200" height="800" rx="64" ry="64" fill="#FBFAF9"/>',
    `<text x="600" y="280" text-anchor="middle" font-family="sans-serif" font-size="52" fill="#686663">${escapeText(title)}</text>`,
    '<text x="600" y="470" text-anchor="middle" font-family="monospace" font-weight="700" font-size="108" letter-spacing="20" '
      + `fill="#171715">${displayedLibraryCode(safeCode)}</text>`,
    '</svg>',
  ].join('\n');
}

/**
 * Saves `content` as a file: inside the shell through its save dialog (proposing `fileName`, filtered to
 * the text after its last "."), answering "saved" or "cancelled"; outside it as a browser download,
 * answering "download-requested".
 */
export async function saveLibraryCodeFile(fileName: string, content: string, mimeType: string): Promise<LibraryCodeSaveResult> {
  const dot = fileName.lastIndexOf('.');
  const extension = dot < 0 ? '' : fileName.slice(dot + 1);
  const saved = await saveDesktopFile(fileName, extension, new TextEncoder().encode(content));
  if (saved !== undefined) return saved;
  downloadFile(fileName, content, mimeType);
  return 'download-requested';
}

/** Saves the code as "tavrin-library-code.txt": the product name, "#" and the code, each on its own line. */
export function saveLibraryCodeAsText(code: string): Promise<LibraryCodeSaveResult> {
  return saveLibraryCodeFile(LIBRARY_CODE_TEXT_FILE, `Tavrin\n${displayedLibraryCode(code)}\n`, 'text/plain');
}

/** Saves the code as the image "tavrin-library-code.svg" (`libraryCodeSvg`). */
export function saveLibraryCodeAsImage(code: string): Promise<LibraryCodeSaveResult> {
  return saveLibraryCodeFile(LIBRARY_CODE_IMAGE_FILE, libraryCodeSvg(code), 'image/svg+xml');
}
