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

export interface PdfTypography {
  runs(text: string): FontRun[];
  widthOf(text: string, size: number): number;
  /** Lines of at most `width` at `size`, broken between graphemes; every source line gives at least one. */
  wrap(text: string, size: number, width: number): string[];
  /** The glyphs the layout engine gives a run, as they are drawn. */
  glyphsOf(run: FontRun): Glyph[];
}

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** The user-perceived characters of a text, by the Unicode segmentation rules. */
export const graphemes = (text: string): string[] => Array.from(segmenter.segment(text), (part) => part.segment);

// Pictographs, flags and keycaps: the graphemes an outline emoji font may draw where the text font cannot.
const EMOJI_LIKE = /\p{Extended_Pictographic}|\p{Regional_Indicator}|\u20E3/u;

/**
 * Chooses per grapheme between the text font and the emoji font: the emoji font only for an emoji-like
 * grapheme with a code point the text font lacks.
 */
export function pdfTypography(text: EmbeddedFont, emoji?: EmbeddedFont): PdfTypography {
  const characters = new Set(text.layout.characterSet);
  const fontOf = (grapheme: string): EmbeddedFont => {
    if (emoji === undefined || !EMOJI_LIKE.test(grapheme)) return text;
    for (const character of grapheme) {
      if (!characters.has(character.codePointAt(0) as number)) return emoji;
    }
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

  const wrap = (value: string, size: number, width: number): string[] => {
    const lines: string[] = [];
    for (const source of value.split('\n')) {
      let line = '';
      let lineWidth = 0;
      for (const grapheme of graphemes(source)) {
        const next = unitWidth(grapheme) * size;
        if (line !== '' && lineWidth + next > width) {
          lines.push(line);
          line = '';
          lineWidth = 0;
        }
        line += grapheme;
        lineWidth += next;
      }
      lines.push(line);
    }
    return lines;
  };

  return { runs, widthOf, wrap, glyphsOf: (run) => run.font.layout.layout(run.text).glyphs };
}
