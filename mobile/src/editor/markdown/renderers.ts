import { markdownToPlainText } from './plainText';
import { sanitizeExportMarkdown } from './sanitize';

/** A document as the text exports take it. */
export interface ExportItem {
  title: string;
  body: string;
}

/** Plain-text export: each title underlined with "=", a blank line and the body's plain text. */
export function renderTxt(items: readonly ExportItem[]): string {
  return items
    .map((item) => `${item.title}\n${'='.repeat(Math.max(1, item.title.length))}\n\n${markdownToPlainText(item.body)}`)
    .join('\n\n\n');
}

/** Markdown export: "# " and the title, a blank line and the sanitised body; documents split by "---". */
export function renderMarkdown(items: readonly ExportItem[]): string {
  return items.map((item) => `# ${item.title}\n\n${sanitizeExportMarkdown(item.body)}`).join('\n\n---\n\n');
}
