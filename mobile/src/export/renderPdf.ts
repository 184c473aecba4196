import * as fontkitModule from '@pdf-lib/fontkit';
import type { Font as LayoutFont } from '@pdf-lib/fontkit';
import {
  degrees, PDFDocument, type PDFPage, popGraphicsState, pushGraphicsState, rgb, type RGB, setLineWidth, setStrokingColor,
  setTextRenderingMode, TextRenderingMode,
} from 'pdf-lib';
import type { ExportDocument } from './exportDocument';
import { markdownToStyledLines, type StyledLine, type TextStyle } from './pdfText';
import { coversGrapheme, type EmbeddedFont, graphemes, isEmojiLike, pdfTypography } from './pdfTypography';
import { type PdfFontSubsets, pdfFontSubsets } from './pdfFontSubset';
import { pdfUnicodeMappings } from './pdfUnicodeMappings';

/** The PDF page and its text blocks, in points. */
export const PDF_LAYOUT = {
  pageWidth: 595.28,
  pageHeight: 841.89,
  margin: 54,
  title: { size: 20, advance: 28, color: rgb(0.08, 0.08, 0.08), newPageBelow: 82 },
  gapAfterTitle: 8,
  body: { size: 11, advance: 17, color: rgb(0.12, 0.12, 0.12), newPageBelow: 78 },
  pageNumber: { size: 9, bottom: 24, color: rgb(0.4, 0.4, 0.4) },
  /** Bold where the font has no bold face: the outline stroked too, this share of the size wide. */
  boldStroke: 0.03,
  /** Italic where the font has no italic face: letters slanted by this many degrees. */
  italicSlant: 12,
} as const;

// The package's types name its functions, while its module gives them as the default export.
const fontkit = (fontkitModule as unknown as { default?: typeof fontkitModule }).default ?? fontkitModule;

const TEXT_WIDTH = PDF_LAYOUT.pageWidth - 2 * PDF_LAYOUT.margin;
const TOP = PDF_LAYOUT.pageHeight - PDF_LAYOUT.margin;

// The layout engine's own parse of a font file; a collection holds several fonts and cannot be embedded whole.
function parseFont(bytes: Uint8Array): LayoutFont {
  const parsed = fontkit.create(bytes) as LayoutFont & { fonts?: unknown };
  if (parsed.fonts !== undefined || typeof parsed.layout !== 'function') throw new Error('PDF fonts must be single font files');
  return parsed;
}

// Embedded whole here; `subsets` cuts each down to the glyphs drawn before the document is written (a font
// nothing is drawn with down to none).
async function embed(document: PDFDocument, bytes: Uint8Array, subsets: PdfFontSubsets): Promise<EmbeddedFont> {
  const layout = parseFont(bytes);
  const pdf = await document.embedFont(bytes, { subset: false });
  subsets.record(pdf, []);
  return { pdf, layout };
}

/** Faces for what the text font lacks, each fetched only for documents that need it. */
export interface PdfExtraFonts {
  /** The outline emoji font, for emoji the text font lacks. */
  emoji?: () => Promise<Uint8Array>;
  /** A face for the other letters the text font lacks (Han and Kana a Korean font has no glyph for). */
  fallback?: () => Promise<Uint8Array>;
}

const PLAIN: TextStyle = { bold: false, italic: false };
const BOLD: TextStyle = { bold: true, italic: false };

/**
 * An A4 PDF of the documents: each begins on a new page with its title (size 20, bold) and its body as text
 * (size 11) with its headings and strong emphasis bold and its emphasis italic, lines broken where the
 * language allows, emoji the text font lacks drawn with the emoji font and other letters it lacks with the
 * fall-back font (each fetched and embedded only for documents that have such letters), every page numbered
 * "<n> / <total>", the fonts embedded as subsets, and ToUnicode maps so the text copies as written.
 */
export async function renderPdf(documents: readonly ExportDocument[], fontBytes: Uint8Array, extra: PdfExtraFonts = {}): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  document.registerFontkit(fontkit);
  // Only the glyphs the document draws are embedded: a whole Korean font is megabytes.
  const subsets = pdfFontSubsets();
  const text = await embed(document, fontBytes, subsets);
  const lacking = lackedFaces(text, documents, extra.emoji !== undefined);
  const emoji = extra.emoji !== undefined && lacking.emoji ? await embed(document, await extra.emoji(), subsets) : undefined;
  const fallback = extra.fallback !== undefined && lacking.letters ? await embed(document, await extra.fallback(), subsets) : undefined;
  const typography = pdfTypography(text, emoji, fallback);
  const mappings = pdfUnicodeMappings();

  // The fonts have one face: bold strokes the outline as well, italic slants the letters.
  const draw = (page: PDFPage, line: string, x: number, y: number, size: number, color: RGB, style: TextStyle = PLAIN) => {
    let at = x;
    for (const run of typography.runs(line)) {
      if (style.bold) page.pushOperators(pushGraphicsState(), setTextRenderingMode(TextRenderingMode.FillAndOutline),
        setLineWidth(size * PDF_LAYOUT.boldStroke), setStrokingColor(color));
      page.drawText(run.text, { x: at, y, size, font: run.font.pdf, color, ...(style.italic ? { ySkew: degrees(PDF_LAYOUT.italicSlant) } : {}) });
      if (style.bold) page.pushOperators(popGraphicsState());
      const glyphs = typography.glyphsOf(run);
      mappings.record(run.font.pdf, glyphs);
      subsets.record(run.font.pdf, glyphs);
      at += run.font.pdf.widthOfTextAtSize(run.text, size);
    }
  };
  const drawStyled = (page: PDFPage, line: StyledLine, x: number, y: number, size: number, color: RGB) => {
    let at = x;
    for (const span of line) {
      draw(page, span.text, at, y, size, color, span);
      at += typography.widthOf(span.text, size);
    }
  };

  let page = document.addPage([PDF_LAYOUT.pageWidth, PDF_LAYOUT.pageHeight]);
  let y = TOP;
  const newPage = () => {
    page = document.addPage([PDF_LAYOUT.pageWidth, PDF_LAYOUT.pageHeight]);
    y = TOP;
  };

  for (const item of documents) {
    if (y < TOP) newPage();
    const { title, body } = PDF_LAYOUT;
    for (const line of typography.wrap(item.title, title.size, TEXT_WIDTH)) {
      if (y < title.newPageBelow) newPage();
      draw(page, line, PDF_LAYOUT.margin, y, title.size, title.color, BOLD);
      y -= title.advance;
    }
    y -= PDF_LAYOUT.gapAfterTitle;
    for (const line of wrapStyled(typography, markdownToStyledLines(item.body), body.size, TEXT_WIDTH)) {
      if (y < body.newPageBelow) newPage();
      drawStyled(page, line, PDF_LAYOUT.margin, y, body.size, body.color);
      y -= body.advance;
    }
  }

  const pages = document.getPages();
  const { pageNumber } = PDF_LAYOUT;
  pages.forEach((numbered, index) => {
    const label = `${index + 1} / ${pages.length}`;
    const x = (PDF_LAYOUT.pageWidth - typography.widthOf(label, pageNumber.size)) / 2;
    draw(numbered, label, x, pageNumber.bottom, pageNumber.size, pageNumber.color);
  });

  subsets.apply();
  await mappings.apply(document);
  return document.save();
}

// Which faces the documents need beside the text font: the emoji font for emoji it has no glyph for (when
// there is one), the fall-back font for the other letters it has no glyph for.
function lackedFaces(text: EmbeddedFont, documents: readonly ExportDocument[], emojiFont: boolean): { emoji: boolean; letters: boolean } {
  const characters = new Set(text.layout.characterSet);
  const lacking = { emoji: false, letters: false };
  for (const { title, body } of documents) {
    for (const grapheme of graphemes(`${title}\n${body}`)) {
      if (/^\s+$/u.test(grapheme) || coversGrapheme(characters, grapheme)) continue;
      if (emojiFont && isEmojiLike(grapheme)) lacking.emoji = true;
      else lacking.letters = true;
    }
  }
  return lacking;
}

// Wraps lines of spans as their text wraps, each piece keeping its span's style.
function wrapStyled(typography: ReturnType<typeof pdfTypography>, lines: readonly StyledLine[], size: number, width: number): StyledLine[] {
  const out: StyledLine[] = [];
  for (const line of lines) {
    const text = line.map((span) => span.text).join('');
    for (const { start, end } of typography.lineRanges(text, size, width)) {
      const pieces = [];
      let offset = 0;
      for (const span of line) {
        const from = Math.max(start, offset);
        const to = Math.min(end, offset + span.text.length);
        if (from < to) pieces.push({ ...span, text: span.text.slice(from - offset, to - offset) });
        offset += span.text.length;
      }
      out.push(pieces);
    }
  }
  return out;
}
