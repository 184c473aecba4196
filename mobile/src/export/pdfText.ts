import type { Token } from 'markdown-it';
import { dialectParser, sanitizeMarkdown } from '@/editor/markdown';
import { writingTypeMarkdown } from '@/editor/markdown/sanitize';

/** How a stretch of text is set: bold (headings and strong emphasis) and italic (emphasis). */
export interface TextStyle {
  readonly bold: boolean;
  readonly italic: boolean;
}

/** A stretch of text in one style. */
export interface StyledSpan extends TextStyle {
  readonly text: string;
}

/** One line of text as spans; an empty line has none. */
export type StyledLine = readonly StyledSpan[];

const parser = dialectParser();
const blockEnds = new Set(['heading_close', 'blockquote_close', 'list_item_close', 'bullet_list_close', 'ordered_list_close', 'tr_close', 'table_close', 'hr']);

/** Spans built one piece at a time: a piece in the style of the last span joins it. */
class SpanBuilder {
  readonly spans: { text: string; bold: boolean; italic: boolean }[] = [];

  add(text: string, style: TextStyle): void {
    if (text === '') return;
    const last = this.spans.at(-1);
    if (last !== undefined && last.bold === style.bold && last.italic === style.italic) last.text += text;
    else this.spans.push({ text, ...style });
  }
}

function addInline(out: SpanBuilder, children: readonly Token[], heading: boolean): void {
  let strong = 0;
  let em = 0;
  const style = () => ({ bold: heading || strong > 0, italic: em > 0 });
  for (const child of children) {
    if (child.type === 'strong_open') strong += 1;
    else if (child.type === 'strong_close') strong = Math.max(0, strong - 1);
    else if (child.type === 'em_open') em += 1;
    else if (child.type === 'em_close') em = Math.max(0, em - 1);
    else if (child.type === 'text' || child.type === 'code_inline') out.add(child.content, style());
    else if (child.type === 'softbreak' || child.type === 'hardbreak') out.add('\n', style());
    else if (child.type === 'image' && !String(child.attrGet('src') ?? '').startsWith('attachment:')) {
      addInline(out, child.children ?? [], heading || strong > 0);
    }
  }
}

const PLAIN: TextStyle = { bold: false, italic: false };

// Splits spans at line feeds into lines of spans.
function splitLines(spans: readonly StyledSpan[]): StyledSpan[][] {
  const lines: StyledSpan[][] = [[]];
  for (const span of spans) {
    span.text.split('\n').forEach((part, index) => {
      if (index > 0) lines.push([]);
      if (part !== '') lines[lines.length - 1].push({ ...span, text: part });
    });
  }
  return lines;
}

const lineText = (line: readonly StyledSpan[]) => line.map((span) => span.text).join('');

// Leading white space off the first line's start, trailing white space off the last line's end.
function trimEdges(lines: StyledSpan[][]): StyledSpan[][] {
  while (lines.length > 0 && lineText(lines[0]).trim() === '') lines.shift();
  while (lines.length > 0 && lineText(lines[lines.length - 1]).trim() === '') lines.pop();
  if (lines.length === 0) return lines;
  const first = lines[0];
  while (first.length > 0 && first[0].text.trimStart() === '') first.shift();
  first[0] = { ...first[0], text: first[0].text.trimStart() };
  const last = lines[lines.length - 1];
  while (last.length > 0 && last[last.length - 1].text.trimEnd() === '') last.pop();
  last[last.length - 1] = { ...last[last.length - 1], text: last[last.length - 1].text.trimEnd() };
  return lines;
}

/**
 * The text of a body as lines of styled spans: the lines of `markdownToPlainText` (writing types as Markdown,
 * sanitised, parsed with the dialect, blocks on lines, at most one empty line in a row), with headings and
 * strong emphasis bold and emphasis italic.
 */
export function markdownToStyledLines(markdown: string): StyledLine[] {
  const out = new SpanBuilder();
  let heading = false;
  for (const token of parser.parse(sanitizeMarkdown(writingTypeMarkdown(markdown)), {})) {
    if (token.type === 'heading_open') heading = true;
    if (token.type === 'inline') addInline(out, token.children ?? [], heading);
    else if (token.type === 'fence' || token.type === 'code_block') out.add(`${token.content.replace(/\n$/, '')}\n`, PLAIN);
    else if (token.type === 'th_close' || token.type === 'td_close') out.add(' ', PLAIN);
    else if (token.type === 'paragraph_close') out.add('\n\n', PLAIN);
    else if (blockEnds.has(token.type)) out.add('\n', PLAIN);
    if (token.type === 'heading_close') heading = false;
  }
  const lines: StyledSpan[][] = [];
  for (const line of splitLines(out.spans)) {
    // One empty line between blocks, never two.
    const empty = lineText(line) === '';
    if (empty && lines.length > 0 && lineText(lines[lines.length - 1]) === '') continue;
    lines.push(line);
  }
  return trimEdges(lines);
}
