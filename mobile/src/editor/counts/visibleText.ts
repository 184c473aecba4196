import type { Token } from 'markdown-it';
import {
  annotationReferences, blockCommentDecoration, dialectParser, paragraphBlocks, parseBlockDecoration, parseMarkdownTable, splitAnnotations, tableCellContent,
} from '@/editor/markdown';
import { writingTypeMarkdown } from '@/editor/markdown/sanitize';

const parser = dialectParser();
// Only emphasis, strike, highlight and colour delimiters: what a writer leaves after emptying a formatted run.
const markersOnly = /^[*_~=]+$/;

function inlineText(children: readonly Token[]): string {
  let text = '';
  for (const child of children) {
    if (child.type === 'text' || child.type === 'code_inline') text += child.content;
    else if (child.type === 'softbreak' || child.type === 'hardbreak') text += '\n';
    else if (child.type === 'image') text += inlineText(child.children ?? []);
  }
  return text;
}

/**
 * The text a reader sees of Markdown content: markers, link targets and fences go; link texts, picture
 * alternative texts and code stay; a task box shows as its ballot box; block pieces on lines of their own.
 */
export function visibleMarkdownText(content: string): string {
  const pieces: string[] = [];
  for (const token of parser.parse(content, {})) {
    let piece: string | undefined;
    if (token.type === 'inline') piece = inlineText(token.children ?? []);
    else if (token.type === 'fence' || token.type === 'code_block') piece = token.content.replace(/\n$/, '');
    if (piece === undefined || piece === '') continue;
    // Read from the source, so markers the writer typed (stored escaped) stay.
    if (markersOnly.test(token.content) && token.content.length % 2 === 0) continue;
    // An empty paragraph inside a list or quote is stored as its block comment alone: nothing a reader sees.
    if (token.type === 'inline' && blockCommentDecoration(piece) !== undefined) continue;
    pieces.push(piece);
  }
  return pieces.join('\n');
}

/** The visible text of one block of a body: its comment removed, a table as its cell texts. */
export function visibleBlockText(block: string): string {
  const { content } = parseBlockDecoration(block);
  const table = parseMarkdownTable(content);
  if (table) {
    return table.rows
      .map((row) => row.map((cell) => visibleMarkdownText(tableCellContent(cell.text)).trim()).filter((text) => text !== '').join(' '))
      .filter((row) => row !== '')
      .join('\n');
  }
  // The line breaks (and any white space) the block ends with are part of what the reader sees.
  const trailing = /\s*$/.exec(content)?.[0] ?? '';
  return visibleMarkdownText(content.slice(0, content.length - trailing.length)) + trailing;
}

/** A body without its annotation definitions and the references they answer (trimmed at the end when any). */
export function bodyWithoutAnnotations(body: string): string {
  const { body: rest, definitions } = splitAnnotations(body);
  if (definitions.size === 0) return rest;
  let out = '';
  let index = 0;
  for (const reference of annotationReferences(rest)) {
    if (!definitions.has(reference.id)) continue;
    out += rest.slice(index, reference.start);
    index = reference.end;
  }
  return (out + rest.slice(index)).replace(/\s+$/, '');
}

/** The visible text of a whole body, block by block; `blockText` gives (and may keep) each block's. */
export function visibleBodyText(body: string, blockText: (block: string) => string = visibleBlockText): string {
  return paragraphBlocks(bodyWithoutAnnotations(writingTypeMarkdown(body))).map((block) => blockText(block.text)).join('');
}
