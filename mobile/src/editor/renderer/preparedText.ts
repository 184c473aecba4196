import markdownIt, { type Token } from 'markdown-it';
import { writingMarkdownExtensions } from '@/editor/markdown/dialect';
import { hasMarkdownTable, isPlainReadingText } from './plainText';
import { type TextMatch, textMatches } from './search';
import { splitDocumentBody } from './splitDocumentBody';

/** A styled stretch [start, end) of a prepared paragraph. */
export interface PreparedSpan {
  start: number;
  end: number;
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  code?: boolean;
  href?: string;
  color?: string;
  highlight?: string;
}

/** A paragraph prepared once for the fast path; a piece of a split one knows its whole paragraph and offset. */
export interface PreparedParagraph {
  kind: 'paragraph' | 'heading' | 'quote' | 'list' | 'rule' | 'image';
  text: string;
  spans: PreparedSpan[];
  level?: number;
  marker?: string;
  image?: { src: string; alt: string; caption?: string };
  continuation?: boolean;
  last?: boolean;
  paragraphSource?: PreparedParagraph;
  textOffset?: number;
}

// Only what simple prose uses: no code blocks, tables, HTML, reference definitions, setext headings or typographic
// replacements; with the dialect's highlight, colour and task rules.
const parser = writingMarkdownExtensions(markdownIt('zero', { html: false, linkify: false, typographer: false }).enable([
  'heading', 'blockquote', 'list', 'hr', 'newline', 'escape', 'backticks', 'emphasis', 'strikethrough', 'link', 'entity', 'image',
]));

// Syntax the restricted parser would read differently from the general one.
// Quote and list markers at a line start: a fence or indented code may stand behind them.
const containers = '(?: {0,3}(?:>|[-+*]|\\d{1,9}[.)]))';
const generalOnly = [
  /\[\^/,
  new RegExp(`^${containers}*[ \\t]{0,4}(?:\`\`\`|~~~)`, 'm'),
  /^ {4,}\S/m,
  new RegExp(`^${containers}+[ \\t]{5,}\\S`, 'm'),
  /^\t/m,
  /^ {0,3}\[[^\]\n]+\]:/m,
  // Addresses in angle brackets are links there and text here.
  /<[A-Za-z][A-Za-z0-9.+-]{1,31}:[^\s<>]*>|<[^\s<>@]+@[^\s<>]+>/,
];
// A text that is one list item: the general path keeps its indent and its marker as written.
const singleItem = /^( *)(\d+[.)]|[-+*]) [^\n]*\n*$/;

const underline = /^ {0,3}(?:=+|-+)[ \t]*$/;

/** Whether a line of text is followed by a line of "=" or "-" only, which makes it a heading there. */
function hasUnderlinedLine(text: string): boolean {
  const lines = text.split('\n');
  return lines.some((line, index) => index > 0 && underline.test(line) && lines[index - 1].trim() !== '');
}

function takesGeneralPath(text: string): boolean {
  if (generalOnly.some((pattern) => pattern.test(text)) || hasMarkdownTable(text) || hasUnderlinedLine(text)) return true;
  const item = singleItem.exec(text);
  return item !== null && (item[1] !== '' || (/^\d/.test(item[2]) && item[2] !== `${Number.parseInt(item[2], 10)}.`));
}

class Unprepared extends Error {}

interface Container {
  kind: 'quote' | 'list';
  ordered?: boolean;
  start?: number;
  items?: number;
}

/** Walks the block tokens into paragraphs; throws `Unprepared` at anything the fast path does not show. */
function walkBlocks(tokens: readonly Token[]): PreparedParagraph[] {
  const out: PreparedParagraph[] = [];
  const containers: Container[] = [];
  let marker: string | undefined;
  let level: number | undefined;
  let itemHasParagraph = false;
  for (const token of tokens) {
    switch (token.type) {
      case 'blockquote_open':
        if (containers.length > 0) throw new Unprepared();
        containers.push({ kind: 'quote' });
        break;
      case 'bullet_list_open':
      case 'ordered_list_open':
        if (containers.length > 0) throw new Unprepared();
        containers.push({ kind: 'list', ordered: token.type === 'ordered_list_open', start: Number(token.attrGet('start') ?? 1), items: 0 });
        break;
      case 'blockquote_close':
      case 'bullet_list_close':
      case 'ordered_list_close':
        containers.pop();
        break;
      case 'list_item_open': {
        const list = containers[containers.length - 1];
        const task = (token.meta as { task?: string } | null)?.task !== undefined;
        // A task item shows its check glyph instead of a marker, as on the general path.
        marker = task ? '' : list.ordered ? `${(list.start ?? 1) + (list.items ?? 0)}.` : '•';
        list.items = (list.items ?? 0) + 1;
        itemHasParagraph = false;
        break;
      }
      case 'list_item_close':
        if (!itemHasParagraph) out.push({ kind: 'list', text: '', spans: [], marker });
        marker = undefined;
        break;
      case 'heading_open':
        if (containers.length > 0) throw new Unprepared();
        level = Number(token.tag.slice(1));
        break;
      case 'heading_close':
        level = undefined;
        break;
      case 'paragraph_open':
      case 'paragraph_close':
        break;
      case 'hr':
        if (containers.length > 0) throw new Unprepared();
        out.push({ kind: 'rule', text: '', spans: [] });
        break;
      case 'inline': {
        const container = containers[containers.length - 1]?.kind;
        const kind = level !== undefined ? 'heading' : container ?? 'paragraph';
        const first: PreparedParagraph = { kind, text: '', spans: [] };
        if (level !== undefined) first.level = level;
        if (kind === 'list' && !itemHasParagraph) first.marker = marker;
        itemHasParagraph = true;
        out.push(...walkInline(token.children ?? [], first));
        break;
      }
      default:
        throw new Unprepared();
    }
  }
  return out;
}

/** The paragraphs of one inline run: an image ends the paragraph it stands in and the text goes on after it. */
function walkInline(tokens: readonly Token[], first: PreparedParagraph): PreparedParagraph[] {
  const out: PreparedParagraph[] = [];
  let current = first;
  let bold = 0;
  let italic = 0;
  let strike = 0;
  let href: string | undefined;
  const colors: string[] = [];
  const highlights: string[] = [];
  const add = (text: string, code = false) => {
    if (text === '') return;
    const start = current.text.length;
    current.text += text;
    const span: PreparedSpan = { start, end: current.text.length };
    if (bold > 0) span.bold = true;
    if (italic > 0) span.italic = true;
    if (strike > 0) span.strike = true;
    if (code) span.code = true;
    if (href !== undefined) span.href = href;
    if (colors.length > 0) span.color = colors[colors.length - 1];
    if (highlights.length > 0) span.highlight = highlights[highlights.length - 1];
    if (Object.keys(span).length > 2) current.spans.push(span);
  };
  for (const token of tokens) {
    switch (token.type) {
      case 'text':
        add(token.content);
        break;
      case 'code_inline':
        add(token.content, true);
        break;
      case 'softbreak':
      case 'hardbreak':
        add('\n');
        break;
      case 'strong_open':
      case 'strong_close':
        bold += token.nesting;
        break;
      case 'em_open':
      case 'em_close':
        italic += token.nesting;
        break;
      case 's_open':
      case 's_close':
        strike += token.nesting;
        break;
      case 'text_color_open':
        colors.push(String((token.meta as { color?: string } | null)?.color ?? ''));
        break;
      case 'highlight_open':
        highlights.push(String((token.meta as { color?: string } | null)?.color ?? '') || 'yellow');
        break;
      case 'text_color_close':
        colors.pop();
        break;
      case 'highlight_close':
        highlights.pop();
        break;
      case 'link_open':
        if (href !== undefined) throw new Unprepared();
        href = String(token.attrGet('href') ?? '');
        break;
      case 'link_close':
        href = undefined;
        break;
      case 'image': {
        // A picture inside a link is a linked picture, which only the general path shows.
        if (href !== undefined) throw new Unprepared();
        if (current.text !== '' || current.marker !== undefined) out.push(current);
        const title = token.attrGet('title')?.toString();
        out.push({ kind: 'image', text: '', spans: [], image: { src: String(token.attrGet('src') ?? '').trim(), alt: token.content, ...(title ? { caption: title } : {}) } });
        current = { kind: current.kind, text: '', spans: [], ...(current.level !== undefined ? { level: current.level } : {}) };
        break;
      }
      default:
        throw new Unprepared();
    }
  }
  if (current.text !== '' || current.marker !== undefined || out.length === 0) out.push(current);
  return out;
}

/**
 * The paragraphs of a text for the fast path, or undefined when it takes the general path. Plain text is one
 * paragraph without trailing white space and without spans; simple styled prose is parsed once into paragraphs
 * with styled spans.
 */
export function prepareReadingText(text: string): PreparedParagraph[] | undefined {
  if (isPlainReadingText(text)) return [{ kind: 'paragraph', text: text.trimEnd(), spans: [] }];
  if (takesGeneralPath(text)) return undefined;
  try {
    return walkBlocks(parser.parse(text, {}));
  } catch (error) {
    if (error instanceof Unprepared) return undefined;
    throw error;
  }
}

/** A paragraph cut into pieces of `size` (rules and images never); spans are cut and shifted to each piece. */
export function splitPreparedReadingText(paragraph: PreparedParagraph, size: number): PreparedParagraph[] {
  if (paragraph.kind === 'rule' || paragraph.kind === 'image') return [paragraph];
  const pieces = splitDocumentBody(paragraph.text, size);
  if (pieces.length === 1) return [paragraph];
  let offset = 0;
  return pieces.map((piece, index) => {
    const start = offset;
    offset += piece.text.length;
    const spans = paragraph.spans
      .filter((span) => span.end > start && span.start < offset)
      .map((span) => ({ ...span, start: Math.max(span.start, start) - start, end: Math.min(span.end, offset) - start }));
    const result: PreparedParagraph = { ...paragraph, text: piece.text, spans, paragraphSource: paragraph, textOffset: start };
    if (index > 0) result.continuation = true;
    if (index < pieces.length - 1) result.last = false;
    else delete result.last;
    return result;
  });
}

const matchCache = new WeakMap<PreparedParagraph, { query: string; caseSensitive: boolean; matches: TextMatch[] }>();

/** The matches of a query in the whole paragraph a piece belongs to, cached per paragraph for the last query. */
export function preparedTextMatches(paragraph: PreparedParagraph, query: string, caseSensitive: boolean): TextMatch[] {
  const source = paragraph.paragraphSource ?? paragraph;
  const cached = matchCache.get(source);
  if (cached !== undefined && cached.query === query && cached.caseSensitive === caseSensitive) return cached.matches;
  const matches = textMatches(source.text, query, caseSensitive);
  matchCache.set(source, { query, caseSensitive, matches });
  return matches;
}

/** A run of a piece's text with the styles of the span covering its start and whether a search hit covers it. */
export interface PreparedRun extends Omit<PreparedSpan, 'start' | 'end'> {
  text: string;
  highlighted: boolean;
}

/** The piece's text cut at every span and match boundary. */
export function preparedReadingRuns(paragraph: PreparedParagraph, query: string, caseSensitive: boolean): PreparedRun[] {
  const offset = paragraph.textOffset ?? 0;
  const length = paragraph.text.length;
  const matches = preparedTextMatches(paragraph, query, caseSensitive)
    .map((match) => ({ start: match.start - offset, end: match.end - offset }))
    .filter((match) => match.end > 0 && match.start < length);
  const cuts = new Set<number>([0, length]);
  for (const range of [...paragraph.spans, ...matches]) {
    cuts.add(Math.max(0, range.start));
    cuts.add(Math.min(length, range.end));
  }
  const points = [...cuts].sort((a, b) => a - b);
  const runs: PreparedRun[] = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const [start, end] = [points[i], points[i + 1]];
    if (start === end) continue;
    const span = paragraph.spans.find((candidate) => candidate.start <= start && candidate.end > start);
    const { start: _s, end: _e, ...styles } = span ?? { start: 0, end: 0 };
    runs.push({ ...styles, text: paragraph.text.slice(start, end), highlighted: matches.some((match) => match.start <= start && match.end > start) });
  }
  return runs;
}
