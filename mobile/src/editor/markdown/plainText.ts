import type { Token } from 'markdown-it';
import { splitAnnotations } from './annotations';
import { dialectParser } from './dialect';
import { sanitizeMarkdown, writingTypeMarkdown } from './sanitize';

const parser = dialectParser();
const blockEnds = new Set(['heading_close', 'blockquote_close', 'list_item_close', 'bullet_list_close', 'ordered_list_close', 'tr_close', 'table_close', 'hr']);

function inlineText(children: readonly Token[]): string {
  let text = '';
  for (const child of children) {
    if (child.type === 'text' || child.type === 'code_inline') text += child.content;
    else if (child.type === 'softbreak' || child.type === 'hardbreak') text += '\n';
    else if (child.type === 'image' && !String(child.attrGet('src') ?? '').startsWith('attachment:')) {
      text += inlineText(child.children ?? []);
    }
  }
  return text;
}

/** The plain text of a body: writing types as Markdown, sanitised, parsed with the dialect, blocks on lines. */
export function markdownToPlainText(text: string): string {
  let out = '';
  for (const token of parser.parse(sanitizeMarkdown(writingTypeMarkdown(text)), {})) {
    if (token.type === 'inline') out += inlineText(token.children ?? []);
    else if (token.type === 'fence' || token.type === 'code_block') out += `${token.content.replace(/\n$/, '')}\n`;
    else if (token.type === 'th_close' || token.type === 'td_close') out += ' ';
    else if (token.type === 'paragraph_close') out += '\n\n';
    else if (blockEnds.has(token.type)) out += '\n';
  }
  return out.replace(/\n{3,}/g, '\n\n').trim();
}

/** A one-line preview of a body: no annotations, plain text, white space collapsed. */
export function documentPreviewText(body: string): string {
  const text = splitAnnotations(body).body.replace(/\[\^[\p{L}\p{N}_-]+\]/gu, '');
  return markdownToPlainText(text).replace(/\s+/g, ' ').trim();
}
