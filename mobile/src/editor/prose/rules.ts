/** Values the editor's commands set for a block's `alignment`; the element form keeps only these. */
export const proseAlignments = ['left', 'center', 'right', 'justify'] as const;

/** Values the editor's commands set for a block's `color`; the element form keeps only these. */
export const proseBlockColors = ['default', 'primary', 'green', 'red'] as const;

/** One of the four block alignments. */
export type ProseAlignment = (typeof proseAlignments)[number];

/** One of the four block colours. */
export type ProseBlockColor = (typeof proseBlockColors)[number];

/** True for one of the four block alignments. */
export function isProseAlignment(value: unknown): value is ProseAlignment {
  return typeof value === 'string' && (proseAlignments as readonly string[]).includes(value);
}

/** True for one of the four block colours. */
export function isProseBlockColor(value: unknown): value is ProseBlockColor {
  return typeof value === 'string' && (proseBlockColors as readonly string[]).includes(value);
}

/** The largest number an ordered list starts at: the most the Markdown list syntax holds (nine digits). */
export const MAX_LIST_START = 999_999_999;

/** `value` as the start of an ordered list: a whole number from 0 to MAX_LIST_START, 1 when it is no number. */
export function listStart(value: unknown): number {
  const order = Math.trunc(Number(value));
  if (!Number.isFinite(order)) return 1;
  return Math.min(MAX_LIST_START, Math.max(0, order));
}

const hrefPrefixes = ['http://', 'https://', 'mailto:', 'tel:', 'attachment:', 'assets/', '/', '#'];

/** The link-target rule: a known scheme or a local target, and no space or control character. */
export function safeProseHref(href: unknown): href is string {
  if (typeof href !== 'string') return false;
  const lower = href.toLowerCase();
  if (!hrefPrefixes.some((prefix) => lower.startsWith(prefix))) return false;
  for (let i = 0; i < href.length; i++) if (href.charCodeAt(i) <= 32) return false;
  return true;
}

const imageSourcePattern = /^(attachment:[\w-]+|https?:\/\/[^\s]+)$/i;

/** The image source rule: an attachment reference or a web address. */
export function isProseImageSource(src: unknown): src is string {
  return typeof src === 'string' && imageSourcePattern.test(src);
}

const colorPattern = /^#[0-9a-f]{6}$/i;

/** True for "#" followed by six hexadecimal digits, either case. */
export function isProseColor(color: unknown): color is string {
  return typeof color === 'string' && colorPattern.test(color);
}

/** True for an image width the schema accepts: an integer from 32 to 1920. */
export function isProseImageWidth(width: unknown): width is number {
  return typeof width === 'number' && Number.isInteger(width) && width >= 32 && width <= 1920;
}

/** The alias rule for character mentions: 1 to 40 code points, none of them white space, "(", ")" or ":". */
export function isCharacterAlias(alias: unknown): alias is string {
  if (typeof alias !== 'string') return false;
  const points = Array.from(alias);
  return points.length >= 1 && points.length <= 40 && !/[\s():]/u.test(alias);
}

/** Annotation map of a document: annotation id to annotation text. */
export type ProseAnnotations = Record<string, string>;

/** True for an annotation map: a plain object (not an array) of non-empty keys and string values. */
export function isProseAnnotations(value: unknown): value is ProseAnnotations {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  return Object.entries(value).every(([key, text]) => key !== '' && typeof text === 'string');
}

/** Throws "INVALID_PROSE_ANNOTATIONS" unless `value` is an annotation map. */
export function assertProseAnnotations(value: unknown): void {
  if (!isProseAnnotations(value)) throw new Error('INVALID_PROSE_ANNOTATIONS');
}

/** Throws "INVALID_IMAGE_WIDTH" unless `value` is null or an allowed image width. */
export function assertImageWidth(value: unknown): void {
  if (value !== null && !isProseImageWidth(value)) throw new Error('INVALID_IMAGE_WIDTH');
}

/** Throws "INVALID_LINK" unless `value` passes the link-target rule. */
export function assertProseHref(value: unknown): void {
  if (!safeProseHref(value)) throw new Error('INVALID_LINK');
}

/** Throws "INVALID_COLOR" unless `value` is a six-digit hexadecimal colour. */
export function assertProseColor(value: unknown): void {
  if (!isProseColor(value)) throw new Error('INVALID_COLOR');
}
