import { isPlainReadingText } from './plainText';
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
  continuation?: boolean;
  last?: boolean;
  paragraphSource?: PreparedParagraph;
  textOffset?: number;
}

/**
 * The paragraphs of a text for the fast path, or undefined when it takes the general path. Plain text is one
 * paragraph without trailing white space and without spans; every other text takes the general path here.
 */
export function prepareReadingText(text: string): PreparedParagraph[] | undefined {
  if (!isPlainReadingText(text)) return undefined;
  return [{ kind: 'paragraph', text: text.trimEnd(), spans: [] }];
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
