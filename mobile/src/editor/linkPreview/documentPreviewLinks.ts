import markdownIt, { type Token } from 'markdown-it';
import { previewUrl } from './previewUrl';

/** The most links of one rendered document that get a preview card. */
export const MAX_DOCUMENT_PREVIEWS = 3;

const parser = markdownIt({ html: false, linkify: false });

function collect(tokens: readonly Token[], found: string[]): void {
  for (const token of tokens) {
    if (found.length >= MAX_DOCUMENT_PREVIEWS) return;
    if (token.type === 'link_open') {
      const href = previewUrl(String(token.attrGet('href') ?? ''));
      if (href !== undefined && !found.includes(href)) found.push(href);
    }
    if (token.children) collect(token.children, found);
  }
}

/** Up to three distinct normalised preview addresses of a Markdown body's links, in order of appearance. */
export function documentPreviewLinks(body: string): string[] {
  if (!body.includes('](') && !body.includes('<') && !body.includes(']:')) return [];
  const found: string[] = [];
  collect(parser.parse(body, {}), found);
  return found;
}
