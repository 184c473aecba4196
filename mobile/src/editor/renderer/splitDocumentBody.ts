/** A piece of a cut text. */
export interface TextBlock {
  id: string;
  text: string;
}

/** The default piece size, in UTF-16 code units. */
export const DEFAULT_TEXT_BLOCK_SIZE = 4096;
/** The message of a piece size that is not an integer of at least 256. */
export const TEXT_BLOCK_SIZE_ERROR = 'Text block size must be an integer of at least 256 characters';

const needsGraphemes = /[\p{M}\u200d\u1100-\u11ff\r]|[\ud800-\udbff]/u;
const segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : undefined;
// Without a segmenter: CR LF, regional-indicator pairs, and a character with its marks, skin tones and joined followers.
const graphemePattern = /\r\n|(?:\p{RI}\p{RI})|(?:[\s\S](?:[\p{M}\u{1F3FB}-\u{1F3FF}\ufe0f]|\u200d[\s\S])*)/gu;

/** The grapheme boundaries of a text, ascending, ending at its length. */
function graphemeBoundaries(text: string): number[] {
  const boundaries: number[] = [];
  if (segmenter !== undefined) {
    for (const segment of segmenter.segment(text)) boundaries.push(segment.index + segment.segment.length);
  } else {
    for (const match of text.matchAll(graphemePattern)) boundaries.push(match.index + match[0].length);
  }
  return boundaries;
}

/**
 * A text cut into pieces of about `size` code units, never inside a grapheme, a cut moved back to just after the
 * last line break in the second half of a piece; the pieces joined give the text back.
 */
export function splitDocumentBody(text: string, size = DEFAULT_TEXT_BLOCK_SIZE): TextBlock[] {
  if (!Number.isInteger(size) || size < 256) throw new Error(TEXT_BLOCK_SIZE_ERROR);
  if (text === '') return [{ id: 'text-0', text: '' }];
  const boundaries = needsGraphemes.test(text) ? graphemeBoundaries(text) : undefined;
  let cursor = 0;
  const forward = (at: number) => {
    if (boundaries === undefined || at >= text.length) return Math.min(at, text.length);
    while (cursor < boundaries.length && boundaries[cursor] < at) cursor += 1;
    return boundaries[cursor] ?? text.length;
  };
  const blocks: TextBlock[] = [];
  let start = 0;
  while (start < text.length) {
    let end = forward(start + size);
    if (end < text.length) {
      const lineBreak = text.lastIndexOf('\n', end - 1);
      if (lineBreak >= start + Math.floor(size / 2)) end = lineBreak + 1;
    }
    blocks.push({ id: `text-${blocks.length}`, text: text.slice(start, end) });
    start = end;
  }
  return blocks;
}

/** The text the pieces were cut from. */
export function joinDocumentBlocks(blocks: readonly TextBlock[]): string {
  return blocks.map((block) => block.text).join('');
}
