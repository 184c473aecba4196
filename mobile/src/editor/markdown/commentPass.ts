import { type BlockDecoration, BLOCK_COMMENT_START, blockCommentDecoration } from './blockComments';
import { closesFence, escapedAt, fenceOf, maskCode, mayBeFence } from './codeMask';
import { TABLE_COMMENT_START, parseMarkdownTable, type TableAlignment, type TableMerge } from './tables';

/** What the comment lines of a body said, by the line (of the returned text) that they belong to. */
export interface CommentPassResult {
  text: string;
  decorations: Map<number, BlockDecoration[]>;
  tables: Map<number, { merges: TableMerge[]; alignments: TableAlignment[] }>;
}

/** True when the line from `pos` to `end` holds only white space. */
function isBlankAt(body: string, pos: number, end: number): boolean {
  for (let i = pos; i < end; i++) {
    const code = body.charCodeAt(i);
    if (code !== 0x20 && code !== 0x09 && !/\s/.test(body[i])) return false;
  }
  return true;
}

// Table lines inside a quote or a list item carry the container's prefix; the table text starts at "|". The
// table ends at the first line with another prefix or not starting a row there: a later line of another list
// item or container may hold a "|" of its own and is not a row.
function tableLinesAfter(body: string, from: number, cuts: Cuts): string[] {
  const table: string[] = [];
  let prefix: string | undefined;
  for (let pos = from; pos < body.length; ) {
    if (cuts.has(pos)) break;
    const end = lineEnd(body, pos);
    const line = body.slice(pos, end);
    const linePrefix = /^[ \t>]*/.exec(line)?.[0] ?? '';
    prefix ??= linePrefix;
    if (linePrefix !== prefix || line.charCodeAt(linePrefix.length) !== 0x7c) break;
    table.push(line.slice(linePrefix.length));
    pos = end + 1;
  }
  return table;
}

const containerLine = /^(?:[ \t>]|[*+-](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$))/;

/** True when the first line after `from` that is not a comment continues a quote or a list. */
function continuesContainer(body: string, from: number, cuts: Cuts): boolean {
  for (let pos = from; pos < body.length; ) {
    if (cuts.has(pos)) return false;
    const end = lineEnd(body, pos);
    if (!body.startsWith(COMMENT_START, pos)) return containerLine.test(body.slice(pos, end));
    pos = end + 1;
  }
  return false;
}

function lineEnd(body: string, pos: number): number {
  const end = body.indexOf('\n', pos);
  return end < 0 ? body.length : end;
}

const COMMENT_START = '<!-- tavrin:';

/** Ranges cut out of a body before its lines are read, by start: each reads as one empty line. */
type Cuts = ReadonlyMap<number, number>;

/** The body with the ranges (in order) cut out, copied once; unchanged without ranges. @internal */
export function cutOut(body: string, cuts: readonly { start: number; end: number }[]): string {
  if (cuts.length === 0) return body;
  const pieces: string[] = [];
  let copied = 0;
  for (const cut of cuts) {
    pieces.push(body.slice(copied, cut.start));
    copied = cut.end;
  }
  pieces.push(body.slice(copied));
  return pieces.join('');
}

/**
 * Takes the block and table comment lines out of a body, outside fenced code. A comment line becomes a
 * blank line, except that one directly after text whose block goes on inside a quote or a list is removed,
 * so it neither ends the quote nor loosens the list. Consecutive block comments form a run that the reader hands out
 * to the blocks opening on the next line, outermost first. A block comment followed by a blank line or the end
 * stays: it is an empty paragraph of its own (the reader gives it that decoration), so an empty paragraph and
 * its decoration keep their place. Lines are looked at in place; unchanged text is copied in slices.
 *
 * `cutRanges` (in order, each from a line start to a line end) are taken out in the same pass, as if cut
 * before it: each reads as one empty line. The reader cuts the annotation definitions so, copying the
 * body once.
 */
export function commentPass(body: string, cutRanges: readonly { start: number; end: number }[] = []): CommentPassResult {
  const decorations = new Map<number, BlockDecoration[]>();
  const tables = new Map<number, { merges: TableMerge[]; alignments: TableAlignment[] }>();
  if (!body.includes(COMMENT_START)) return { text: cutOut(body, cutRanges), decorations, tables };
  const cuts: Cuts = new Map(cutRanges.map((cut) => [cut.start, cut.end]));
  const pieces: string[] = [];
  let copied = 0;
  let outLine = 0;
  let lastBlank = true;
  let pending: BlockDecoration[] = [];
  let inRun = false;
  let fence: { char: string; length: number } | undefined;
  // A comment line becomes a blank line, except directly after text when the block it belongs to
  // continues a quote or a list item: there it is removed, since a blank line would end or loosen it.
  const takeOut = (start: number, end: number) => {
    pieces.push(body.slice(copied, start));
    if (lastBlank || !continuesContainer(body, end + 1, cuts)) {
      copied = end;
      outLine += 1;
      lastBlank = true;
    } else {
      copied = Math.min(end + 1, body.length);
    }
  };
  for (let pos = 0; pos <= body.length; ) {
    const cut = cuts.get(pos);
    if (cut !== undefined) {
      pieces.push(body.slice(copied, pos));
      copied = cut;
      if (!fence) inRun = false;
      lastBlank = true;
      outLine += 1;
      pos = cut + 1;
      continue;
    }
    const end = lineEnd(body, pos);
    const next = end + 1;
    if (fence) {
      if (mayBeFence(body, pos, end) && closesFence(body.slice(pos, end), fence)) fence = undefined;
      lastBlank = isBlankAt(body, pos, end);
      outLine += 1;
      pos = next;
      continue;
    }
    if (body.startsWith(COMMENT_START, pos)) {
      const line = body.slice(pos, end);
      const decoration = line.startsWith(BLOCK_COMMENT_START) && line.endsWith(' -->') ? blockCommentDecoration(line) : undefined;
      const standsAlone = next >= body.length || cuts.has(next) || isBlankAt(body, next, lineEnd(body, next));
      if (decoration && !standsAlone) {
        pending = inRun ? [...pending, decoration] : [decoration];
        inRun = true;
        takeOut(pos, end);
        pos = next;
        continue;
      }
      if (!decoration && line.startsWith(TABLE_COMMENT_START) && line.endsWith(' -->')) {
        const table = parseMarkdownTable([line, ...tableLinesAfter(body, next, cuts)].join('\n'));
        if (table) {
          takeOut(pos, end);
          tables.set(outLine, { merges: table.merges, alignments: table.alignments });
          inRun = false;
          pos = next;
          continue;
        }
      }
    }
    inRun = false;
    const blank = isBlankAt(body, pos, end);
    if (!blank) {
      if (pending.length > 0) decorations.set(outLine, pending);
      pending = [];
      if (mayBeFence(body, pos, end)) fence = fenceOf(body.slice(pos, end));
    }
    lastBlank = blank;
    outLine += 1;
    pos = next;
  }
  if (pieces.length === 0) return { text: body, decorations, tables };
  pieces.push(body.slice(copied));
  return { text: pieces.join(''), decorations, tables };
}

const htmlStart = /(?<!\\)<(?:[A-Za-z]|\/[A-Za-z]|!)/;

// A block comment standing alone where a paragraph line begins inside a container or a table cell (after the
// prefixes of quotes and list items, after a cell's "|" or after a "&#10;" in it) is an empty paragraph.
const paragraphComment =
  /(^[ \t]*(?:(?:>|[*+-]|\d{1,9}[.)])[ \t]*)*|\|[ \t]*|&#10;)(<!-- tavrin:block(?: color=(?:default|primary|highlight|green|red))?(?: (?:checked|bookmarked))?(?: align=(?:left|center|right|justify))? -->)(?=[ \t]*$|[ \t]*\||&#10;)/gm;
const mention = /\(:[^:)\n]+\)/g;

/**
 * Text with code already masked, with the dialect's own "<" taken out too: empty-paragraph comments and character
 * mentions (whose names are raw).
 */
function maskDialect(masked: string): string {
  return masked
    .replace(paragraphComment, (_all, prefix: string, comment: string) => prefix + ' '.repeat(comment.length))
    .replace(mention, (found: string, offset: number) => (escapedAt(masked, offset) ? found : ' '.repeat(found.length)));
}

/** True when the body, outside code and the dialect's own syntax, holds something that starts an HTML tag or comment. */
export function holdsHtml(body: string): boolean {
  return htmlStart.test(body) && htmlStart.test(maskDialect(maskCode(body)));
}
