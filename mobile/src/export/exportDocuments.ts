import { renderTxt, sanitizeFilename } from '@/editor/markdown';
import { downloadFile, saveDesktopFile } from '@/files';
import { castMarkdown, diaryMarkdown, schedulerText, timelineMarkdown, worldMarkdown } from '@/formats';
import { getPdfEmojiFontBytes, getPdfFallbackFontBytes, getRemoteFontBytes } from '@/theme';
import type { ExportDocument } from './exportDocument';
import type { FileSaveResult } from './fileSaveFeedback';
import type { PdfExtraFonts } from './renderPdf';

/** The formats writing exports to. */
export type ExportFormat = 'txt' | 'markdown' | 'pdf';

export type { ExportDocument } from './exportDocument';

/** Per format: file extension and MIME type. */
export const exportFormats: Readonly<Record<ExportFormat, { extension: string; mimeType: string }>> = {
  txt: { extension: 'txt', mimeType: 'text/plain' },
  markdown: { extension: 'zip', mimeType: 'application/zip' },
  pdf: { extension: 'pdf', mimeType: 'application/pdf' },
};

/** The renderers of the archive and PDF formats, loaded on first use. */
export interface ExportRenderers {
  renderMarkdownZip(documents: readonly ExportDocument[]): Promise<Uint8Array>;
  renderPdf(documents: readonly ExportDocument[], fontBytes: Uint8Array, extra?: PdfExtraFonts): Promise<Uint8Array>;
}

/**
 * The font files a PDF embeds: the text font, the outline emoji font and the face for letters the text font
 * lacks; the last two are fetched only for documents with such letters.
 */
export interface PdfFonts {
  text(): Promise<Uint8Array>;
  emoji(): Promise<Uint8Array>;
  fallback?(): Promise<Uint8Array>;
}

/** The PDF text font of the reading fonts and the emoji and fall-back fonts of the application's assets. */
export const pdfFonts: PdfFonts = {
  text: () => getRemoteFontBytes('NotoSansKR_400Regular'),
  emoji: getPdfEmojiFontBytes,
  fallback: getPdfFallbackFontBytes,
};

/** The application's renderers, fetched as their own chunk on the first archive or PDF export. */
export const loadExportRenderers = async (): Promise<ExportRenderers> => import('./exportRenderers');

// Structured bodies read as Markdown in every format. Diaries too: their stored form is JSON, which no
// writer wants in an exported file.
const asMarkdown = (body: string) => castMarkdown(worldMarkdown(timelineMarkdown(diaryMarkdown(body))));

async function render(
  format: ExportFormat, documents: readonly ExportDocument[], renderers: () => Promise<ExportRenderers>, fonts: PdfFonts,
): Promise<Uint8Array> {
  const prepared = documents.map((document) => ({ title: document.title, body: asMarkdown(document.body) }));
  if (format === 'txt') {
    return new TextEncoder().encode(renderTxt(prepared.map((document) => ({ ...document, body: schedulerText(document.body) }))));
  }
  if (format === 'markdown') return (await renderers()).renderMarkdownZip(prepared);
  const [loaded, fontBytes] = await Promise.all([renderers(), fonts.text()]);
  const extra = { emoji: fonts.emoji.bind(fonts), fallback: fonts.fallback?.bind(fonts) };
  return loaded.renderPdf(prepared.map((document) => ({ ...document, body: schedulerText(document.body) })), fontBytes, extra);
}

/**
 * Writes the documents in one file of the format, named after `baseName` (made safe as a file name), and
 * hands it to the shell's save dialog, or outside the shell to a browser download. Failures are raised.
 */
export async function exportDocuments(
  format: ExportFormat,
  documents: readonly ExportDocument[],
  baseName: string,
  renderers: () => Promise<ExportRenderers> = loadExportRenderers,
  fonts: PdfFonts = pdfFonts,
): Promise<FileSaveResult> {
  const bytes = await render(format, documents, renderers, fonts);
  const { extension, mimeType } = exportFormats[format];
  const fileName = `${sanitizeFilename(baseName)}.${extension}`;
  const saved = await saveDesktopFile(fileName, extension, bytes);
  if (saved !== undefined) return saved;
  downloadFile(fileName, bytes as BlobPart, mimeType);
  return 'download-requested';
}

/** `exportDocuments` of any objects with a title and a body, passing on only those two. */
export function exportWriting(
  format: ExportFormat,
  documents: readonly ExportDocument[],
  baseName: string,
  renderers?: () => Promise<ExportRenderers>,
  fonts?: PdfFonts,
): Promise<FileSaveResult> {
  return exportDocuments(format, documents.map(({ title, body }) => ({ title, body })), baseName, renderers, fonts);
}
