// The diary's two typefaces, shipped with the application (no network): each subset file becomes a face of the
// diary's own family with its character range, so a browser loads only the subsets a page uses.
import serifCss from '@fontsource/gowun-batang/400.css?raw';
import handCss from '@fontsource/nanum-pen-script/400.css?raw';
import { fontStack } from '@/theme/fontStacks';

const serifFiles = import.meta.glob<string>('/node_modules/@fontsource/gowun-batang/files/*-400-normal.woff2', { query: '?url', import: 'default', eager: true });
const handFiles = import.meta.glob<string>('/node_modules/@fontsource/nanum-pen-script/files/*-400-normal.woff2', { query: '?url', import: 'default', eager: true });

/** The font families of the diary's fonts; "sans" is the interface font. */
export const DIARY_FONT_FAMILIES = { serif: 'DiarySerif', hand: 'DiaryHand' } as const;

/**
 * The font-family value of a diary font: its face, then the faces of every script behind it (serifed for the
 * serif face), since the diary's faces hold Hangul and Latin only; nothing for "sans", which keeps the
 * interface's stack.
 */
export function diaryFontStack(font: string): string | undefined {
  if (font === 'serif') return fontStack(DIARY_FONT_FAMILIES.serif, 'serif');
  if (font === 'hand') return fontStack(DIARY_FONT_FAMILIES.hand, 'sans');
  return undefined;
}

/** The faces of a fontsource stylesheet: each woff2 file name with its unicode range. */
export function fontFaces(css: string): { file: string; unicodeRange: string }[] {
  return [...css.matchAll(/url\(\.\/files\/([^)]+\.woff2)\)[^;]*;\s*unicode-range:\s*([^;]+);/g)].map((match) => ({ file: match[1], unicodeRange: match[2].trim() }));
}

const added = new Set<string>();

/** Adds the faces of the diary font `font` to the page once; nothing for "sans" or outside a browser. */
export function loadDiaryFont(font: string): void {
  if (font !== 'serif' && font !== 'hand') return;
  if (added.has(font) || typeof FontFace === 'undefined' || typeof document === 'undefined') return;
  added.add(font);
  const [css, files] = font === 'serif' ? [serifCss, serifFiles] : [handCss, handFiles];
  const urls = new Map(Object.entries(files).map(([path, url]) => [path.split('/').pop() as string, url]));
  for (const { file, unicodeRange } of fontFaces(css)) {
    const url = urls.get(file);
    if (url === undefined) continue;
    const face = new FontFace(DIARY_FONT_FAMILIES[font], `url(${url}) format('woff2')`, { weight: '400', style: 'normal', display: 'swap', unicodeRange });
    document.fonts.add(face);
  }
}
