import type { Font as LayoutFont, Glyph } from '@pdf-lib/fontkit';
import type { PDFFont } from 'pdf-lib';

/** A font embedded in the PDF, with its own parse for layout (glyph ids and character set). */
export interface EmbeddedFont {
  readonly pdf: PDFFont;
  readonly layout: LayoutFont;
}

/** Consecutive graphemes drawn with the same font. */
export interface FontRun {
  readonly font: EmbeddedFont;
  readonly text: string;
}

/** Where a line of text begins and ends, as offsets into its source line (white space at a break left out). */
export interface LineRange {
  readonly start: number;
  readonly end: number;
}

export interface PdfTypography {
  runs(text: string): FontRun[];
  widthOf(text: string, size: number): number;
  /**
   * Lines of at most `width` at `size`, broken where the language allows (see `breakOpportunities`), a word
   * longer than the line between its graphemes; every source line gives at least one.
   */
  wrap(text: string, size: number, width: number): string[];
  /** The lines `wrap` makes of one source line (no line feeds), as ranges of it. */
  lineRanges(line: string, size: number, width: number): LineRange[];
  /** The glyphs the layout engine gives a run, as they are drawn. */
  glyphsOf(run: FontRun): Glyph[];
}

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** The user-perceived characters of a text, by the Unicode segmentation rules. */
export const graphemes = (text: string): string[] => Array.from(segmenter.segment(text), (part) => part.segment);

// Letters set without spaces between words (Han, Kana and their marks): a line may break between any two.
const UNSPACED = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\u3000-\u303F\uFF00-\uFFEF\u30FC]/u;
// Never at a line's start, never at its end: closing and opening punctuation, as East Asian text is set.
const NO_BREAK_BEFORE = /^[、。，．・：；！？）」』】〕〉》〙〗’”ー…‥ゝゞヽヾ々〻ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ!),.:;?\]}]/u;
const NO_BREAK_AFTER = /[（「『【〔〈《〘〖‘“([{]$/u;
const SPACE = /^\s+$/u;

/** A stretch between two break opportunities: its graphemes, the first `ink` of them not white space. */
interface BreakPiece {
  start: number;
  graphemes: string[];
  ink: number;
}

/**
 * Where a line may break: after white space (between words, which is where Korean is broken too), after a
 * hyphen or dash inside a word, and between the letters of scripts written without spaces, but never before
 * closing or after opening punctuation.
 */
export function breakOpportunities(line: string): number[] {
  const at: number[] = [];
  let previous = '';
  let offset = 0;
  for (const { segment } of segmenter.segment(line)) {
    if (offset > 0) {
      const afterSpace = SPACE.test(previous) && !SPACE.test(segment);
      const afterDash = /^[-\u2010\u2013\u2014]$/.test(previous) && /^\p{L}/u.test(segment) && offset > 1;
      const unspaced = (UNSPACED.test(previous) || UNSPACED.test(segment)) && !SPACE.test(segment) && !SPACE.test(previous);
      if ((afterSpace || afterDash || unspaced) && !NO_BREAK_BEFORE.test(segment) && !NO_BREAK_AFTER.test(previous)) at.push(offset);
    }
    previous = segment;
    offset += segment.length;
  }
  return at;
}

function breakPieces(line: string): BreakPiece[] {
  const bounds = [0, ...breakOpportunities(line), line.length];
  const pieces: BreakPiece[] = [];
  for (let index = 0; index + 1 < bounds.length; index += 1) {
    if (bounds[index] === bounds[index + 1]) continue;
    const parts = graphemes(line.slice(bounds[index], bounds[index + 1]));
    let ink = parts.length;
    while (ink > 0 && SPACE.test(parts[ink - 1])) ink -= 1;
    pieces.push({ start: bounds[index], graphemes: parts, ink });
  }
  return pieces;
}

// The end of a line that breaks at `end`: the white space before the break is not part of it.
function trimmedEnd(line: string, start: number, end: number): number {
  let at = end;
  while (at > start && /\s/u.test(line[at - 1])) at -= 1;
  return at;
}

// Pictographs, flags and keycaps: the graphemes an outline emoji font may draw where the text font cannot.
const EMOJI_LIKE = /\p{Extended_Pictographic}|\p{Regional_Indicator}|\u20E3/u;

/** Whether the font has a glyph for every code point of the grapheme. */
export function coversGrapheme(characters: ReadonlySet<number>, grapheme: string): boolean {
  for (const character of grapheme) {
    if (!characters.has(character.codePointAt(0) as number)) return false;
  }
  return true;
}

/** Whether a grapheme is drawn with an emoji font when the text font lacks it. */
export const isEmojiLike = (grapheme: string): boolean => EMOJI_LIKE.test(grapheme);

/**
 * Chooses per grapheme between the text font, the emoji font and the fall-back font: the emoji font only for
 * an emoji-like grapheme with a code point the text font lacks; the fall-back font for any other grapheme the
 * text font lacks and the fall-back font has.
 */
export function pdfTypography(text: EmbeddedFont, emoji?: EmbeddedFont, fallback?: EmbeddedFont): PdfTypography {
  const characters = new Set(text.layout.characterSet);
  const fallbackCharacters = fallback === undefined ? undefined : new Set(fallback.layout.characterSet);
  const fontOf = (grapheme: string): EmbeddedFont => {
    if (coversGrapheme(characters, grapheme)) return text;
    if (emoji !== undefined && isEmojiLike(grapheme)) return emoji;
    if (fallback !== undefined && fallbackCharacters !== undefined && coversGrapheme(fallbackCharacters, grapheme)) return fallback;
    return text;
  };

  const runs = (value: string): FontRun[] => {
    const result: { font: EmbeddedFont; text: string }[] = [];
    for (const grapheme of graphemes(value)) {
      const font = fontOf(grapheme);
      const last = result[result.length - 1];
      if (last !== undefined && last.font === font) last.text += grapheme;
      else result.push({ font, text: grapheme });
    }
    return result;
  };

  const widthOf = (value: string, size: number) =>
    runs(value).reduce((sum, run) => sum + run.font.pdf.widthOfTextAtSize(run.text, size), 0);

  // Widths at size 1 per grapheme: wrapping long bodies measures each grapheme once.
  const unitWidths = new Map<string, number>();
  const unitWidth = (grapheme: string) => {
    let width = unitWidths.get(grapheme);
    if (width === undefined) {
      width = widthOf(grapheme, 1);
      unitWidths.set(grapheme, width);
    }
    return width;
  };

  const lineRanges = (source: string, size: number, width: number): LineRange[] => {
    const ranges: LineRange[] = [];
    let start = 0;
    let lineWidth = 0;
    // Where the line would end if it broke at the last opportunity (its white space left out).
    for (const piece of breakPieces(source)) {
      const fits = (extra: number) => lineWidth + extra <= width;
      const inkWidth = piece.graphemes.slice(0, piece.ink).reduce((sum, grapheme) => sum + unitWidth(grapheme) * size, 0);
      if (piece.start > start && !fits(inkWidth)) {
        ranges.push({ start, end: trimmedEnd(source, start, piece.start) });
        start = piece.start;
        lineWidth = 0;
      }
      let at = piece.start;
      for (const [index, grapheme] of piece.graphemes.entries()) {
        const next = unitWidth(grapheme) * size;
        // A word longer than the line breaks between graphemes; white space hangs past the edge.
        if (index < piece.ink && at > start && !fits(next)) {
          ranges.push({ start, end: at });
          start = at;
          lineWidth = 0;
        }
        lineWidth += next;
        at += grapheme.length;
      }
    }
    ranges.push({ start, end: trimmedEnd(source, start, source.length) });
    return ranges;
  };

  const wrap = (value: string, size: number, width: number): string[] =>
    value.split('\n').flatMap((source) => lineRanges(source, size, width).map(({ start, end }) => source.slice(start, end)));

  return { runs, widthOf, wrap, lineRanges, glyphsOf: (run) => run.font.layout.layout(run.text).glyphs };
}
