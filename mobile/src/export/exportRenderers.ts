import { zipSync, strToU8 } from 'fflate';
import { i18n } from '@/i18n/i18n';
import { renderMarkdown } from '@/editor/markdown';
import type { ExportDocument } from './exportDocument';

export { renderPdf } from './renderPdf';

/** A zip archive (DEFLATE level 6) holding one Markdown file of the documents, named for the interface language. */
export async function renderMarkdownZip(documents: readonly ExportDocument[]): Promise<Uint8Array> {
  const name = i18n.t('appMessages.message311');
  return zipSync({ [name]: [strToU8(renderMarkdown(documents)), { level: 6 }] });
}
