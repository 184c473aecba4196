import * as fontkitModule from '@pdf-lib/fontkit';
import type { Font as LayoutFont } from '@pdf-lib/fontkit';
import { PDFDocument, type PDFPage, rgb, type RGB } from 'pdf-lib';
import { markdownToPlainText } from '@/editor/markdown';
import type { ExportDocument } from './exportDocument';
import { type EmbeddedFont, pdfTypography } from './pdfTypography';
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

async function embed(document: PDFDocument, bytes: Uint8Array): Promise<EmbeddedFont> {
  const layout = parseFont(bytes);
  return { pdf: await document.embedFont(bytes, { subset: false }), layout };
}

/**
 * An A4 PDF of the documents: each begins on a new page with its title (size 20) and its body as plain
 * text (size 11), lines broken between graphemes, emoji the text font lacks drawn with the emoji font,
 * every page numbered "<n> / <total>", and ToUnicode maps so the text copies as written.
 */
export async function renderPdf(documents: readonly ExportDocument[], fontBytes: Uint8Array, emojiFontBytes?: Uint8Array): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  document.registerFontkit(fontkit);
  const text = await embed(document, fontBytes);
  const emoji = emojiFontBytes === undefined ? undefined : await embed(document, emojiFontBytes);
  const typography = pdfTypography(text, emoji);
  const mappings = pdfUnicodeMappings();

  const draw = (page: PDFPage, line: string, x: number, y: number, size: number, color: RGB) => {
    let at = x;
    for (const run of typography.runs(line)) {
      page.drawText(run.text, { x: at, y, size, font: run.font.pdf, color });
      mappings.record(run.font.pdf, typography.glyphsOf(run));
      at += run.font.pdf.widthOfTextAtSize(run.text, size);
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
      draw(page, line, PDF_LAYOUT.margin, y, title.size, title.color);
      y -= title.advance;
    }
    y -= PDF_LAYOUT.gapAfterTitle;
    for (const line of typography.wrap(markdownToPlainText(item.body), body.size, TEXT_WIDTH)) {
      if (y < body.newPageBelow) newPage();
      draw(page, line, PDF_LAYOUT.margin, y, body.size, body.color);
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

  await mappings.apply(document);
  return document.save();
}
