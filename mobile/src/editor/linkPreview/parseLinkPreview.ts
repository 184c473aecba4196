import { decodeEntities } from './entities';
import { previewUrl } from './previewUrl';

/** A link preview: the page's final URL, title, and optionally description, image address and fetched image. */
export interface LinkPreviewData {
  url: string;
  title: string;
  description?: string;
  imageUrl?: string;
  imageUri?: string;
}

/** Longest title, in UTF-16 code units. */
export const PREVIEW_TITLE_LENGTH = 160;
/** Longest description, in UTF-16 code units. */
export const PREVIEW_DESCRIPTION_LENGTH = 240;

// A fetched page is outside input of up to 512,000 bytes: every scan below moves forward only, so a hostile
// page costs time in proportion to its length (no backtracking patterns run over the page).

const isNameChar = (code: number) =>
  (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) || code === 0x5f || code === 0x3a || code === 0x2d;
const isWordChar = (code: number) =>
  (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) || code === 0x5f;
const isBlank = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d || code === 0x0c || code === 0x0b;

/** Whether `word` (lower-case ASCII) stands at `at` in `text`, ASCII letters compared without case. */
function wordAt(text: string, at: number, word: string): boolean {
  if (at + word.length > text.length) return false;
  for (let i = 0; i < word.length; i++) {
    let code = text.charCodeAt(at + i);
    if (code >= 0x41 && code <= 0x5a) code += 0x20;
    if (code !== word.charCodeAt(i)) return false;
  }
  return true;
}

/** Index of the next `<word` at or after `from` that ends at a word boundary, or -1. */
function findTag(html: string, word: string, from: number): number {
  for (let at = html.indexOf('<', from); at >= 0; at = html.indexOf('<', at + 1)) {
    if (wordAt(html, at + 1, word) && !isWordChar(html.charCodeAt(at + 1 + word.length))) return at;
  }
  return -1;
}

/** The attributes of a tag's inside: name (lower-cased) to raw value; later duplicates overwrite. */
function tagAttributes(tag: string): Map<string, string> {
  const attributes = new Map<string, string>();
  let i = 0;
  while (i < tag.length) {
    if (!isNameChar(tag.charCodeAt(i))) {
      i += 1;
      continue;
    }
    const start = i;
    while (i < tag.length && isNameChar(tag.charCodeAt(i))) i += 1;
    const name = tag.slice(start, i).toLowerCase();
    let j = i;
    while (j < tag.length && isBlank(tag.charCodeAt(j))) j += 1;
    if (tag[j] !== '=') continue;
    j += 1;
    while (j < tag.length && isBlank(tag.charCodeAt(j))) j += 1;
    const quote = tag[j];
    const close = quote === '"' || quote === "'" ? tag.indexOf(quote, j + 1) : -1;
    if (close >= 0) {
      attributes.set(name, tag.slice(j + 1, close));
      i = close + 1;
      continue;
    }
    const valueStart = j;
    while (j < tag.length && !isBlank(tag.charCodeAt(j)) && tag[j] !== '>') j += 1;
    if (j === valueStart) continue;
    attributes.set(name, tag.slice(valueStart, j));
    i = j;
  }
  return attributes;
}

/** The page's meta entries: key (property, else name, lower-cased) to decoded content; the first of a key wins. */
function metaEntries(html: string): Map<string, string> {
  const entries = new Map<string, string>();
  for (let at = findTag(html, 'meta', 0); at >= 0; at = findTag(html, 'meta', at + 1)) {
    const end = html.indexOf('>', at);
    if (end < 0) break;
    const attributes = tagAttributes(html.slice(at + 5, end));
    const key = decodeEntities(attributes.get('property') ?? attributes.get('name') ?? '').toLowerCase();
    if (key !== '' && !entries.has(key)) entries.set(key, decodeEntities(attributes.get('content') ?? ''));
    at = end;
  }
  return entries;
}

/** The decoded inner text of the first title element, or undefined. */
function titleText(html: string): string | undefined {
  const at = findTag(html, 'title', 0);
  if (at < 0) return undefined;
  const open = html.indexOf('>', at);
  if (open < 0) return undefined;
  for (let close = html.indexOf('<', open + 1); close >= 0; close = html.indexOf('<', close + 1)) {
    if (html[close + 1] === '/' && wordAt(html, close + 2, 'title')) {
      let end = close + 7;
      while (end < html.length && isBlank(html.charCodeAt(end))) end += 1;
      if (html[end] === '>') return decodeEntities(html.slice(open + 1, close));
    }
  }
  return undefined;
}

/** The text cut to `length` code units, one shorter where the cut would split a surrogate pair. */
export function cutText(text: string, length: number): string {
  if (text.length <= length) return text;
  const last = text.charCodeAt(length - 1);
  const next = text.charCodeAt(length);
  const split = last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff;
  return text.slice(0, split ? length - 1 : length);
}

const firstNonEmpty = (...values: (string | undefined)[]) => values.find((value) => value !== undefined && value !== '');

/** The title, description and image address a page's HTML gives, read against the page's URL. */
export function parseLinkPreview(html: string, url: string): LinkPreviewData {
  const meta = metaEntries(html);
  let host = '';
  try {
    host = new URL(url).hostname;
  } catch {
    // A page address that does not parse leaves no host to fall back on.
  }
  const rawTitle = firstNonEmpty(meta.get('og:title'), meta.get('twitter:title'), titleText(html), host) ?? '';
  const preview: LinkPreviewData = { url, title: cutText(rawTitle.replace(/\s+/g, ' ').trim(), PREVIEW_TITLE_LENGTH) };
  const description = cutText((firstNonEmpty(meta.get('og:description'), meta.get('description')) ?? '').trim(), PREVIEW_DESCRIPTION_LENGTH);
  if (description !== '') preview.description = description;
  const image = firstNonEmpty(meta.get('og:image:secure_url'), meta.get('og:image'), meta.get('twitter:image'));
  if (image !== undefined) {
    try {
      const resolved = previewUrl(new URL(image, url).href);
      if (resolved !== undefined) preview.imageUrl = resolved;
    } catch {
      // An image address that cannot be resolved is dropped.
    }
  }
  return preview;
}
