import { documentPreviewText } from '@/editor/markdown';

/** Opening marker of a match in a search snippet. */
export const MARK_OPEN = '<mark>';
/** Closing marker of a match in a search snippet. */
export const MARK_CLOSE = '</mark>';
/** Code points a snippet keeps before the first match. */
export const SNIPPET_LEAD = 40;
/** Code points of text a snippet holds at most (markers and ellipses aside). */
export const SNIPPET_LENGTH = 160;

const ELLIPSIS = '…';
const MARKER = /<\/?mark>/g;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Text that spells a marker must not read as one; removing one can join the pieces of another, hence the loop.
function withoutMarkers(text: string): string {
  let current = text;
  for (let next = current.replace(MARKER, ''); next !== current; next = current.replace(MARKER, '')) current = next;
  return current;
}

/**
 * The search snippet of a document: its plain preview text (never the stored Markdown), cut by code points
 * to at most `SNIPPET_LENGTH` around the first case-insensitive occurrence of `text`, with an ellipsis where
 * text was cut, and every whole occurrence inside between `MARK_OPEN` and `MARK_CLOSE`. Without an
 * occurrence in the plain text (the match was in markup), the beginning of the preview.
 */
export function searchSnippet(body: string, text: string): string {
  const plain = withoutMarkers(documentPreviewText(body));
  const points = Array.from(plain);
  const needle = text.trim();
  const pattern = needle === '' ? undefined : new RegExp(escapeRegExp(needle), 'giu');
  const first = pattern?.exec(plain);
  let start = 0;
  if (first) {
    const matchStart = Array.from(plain.slice(0, first.index)).length;
    // Near the end the window reaches further back, so a snippet is as full as the text allows.
    start = Math.max(0, Math.min(matchStart - SNIPPET_LEAD, points.length - SNIPPET_LENGTH));
  }
  const end = Math.min(points.length, start + SNIPPET_LENGTH);
  const window = points.slice(start, end).join('');
  const marked = pattern === undefined ? window : window.replace(pattern, (found) => `${MARK_OPEN}${found}${MARK_CLOSE}`);
  return `${start > 0 ? ELLIPSIS : ''}${marked}${end < points.length ? ELLIPSIS : ''}`;
}
