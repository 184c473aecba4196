import { countCharacters, countWords } from '@/editor/counts';
import { preparedTextMatches } from '@/editor/renderer/preparedText';
import { textMatches } from '@/editor/renderer/search';
import type { ReadingBlock } from './readingBlocks';

/** A heading of the table of contents. */
export interface HeadingEntry {
  id: string;
  level: number;
  title: string;
  block: number;
}

/** A find result: the block it is shown in, its range there and a snippet around it. */
export interface MatchEntry {
  id: string;
  block: number;
  start: number;
  end: number;
  snippet: string;
}

/** Counts of a text for its reader. */
export interface ReadingMetrics {
  characters: number;
  words: number;
  minutes: number;
}

const headingPattern = /^(#{1,3})\s+(.+?)(?:\s+#+)?\s*$/;

/** The headings of levels 1 to 3 of the reading blocks. */
export function readingHeadings(blocks: readonly ReadingBlock[]): HeadingEntry[] {
  const out: HeadingEntry[] = [];
  blocks.forEach((block, index) => {
    if (block.prepared !== undefined) {
      const { prepared } = block;
      if (prepared.kind === 'heading' && !prepared.continuation && (prepared.level ?? 1) <= 3) {
        out.push({ id: `heading-${index}-0`, level: prepared.level ?? 1, title: prepared.text.trim(), block: index });
      }
      return;
    }
    block.text.split('\n').forEach((line, n) => {
      const match = headingPattern.exec(line.trim());
      if (match) out.push({ id: `heading-${index}-${n}`, level: match[1].length, title: match[2].replace(/[#\s]+$/, ''), block: index });
    });
  });
  return out;
}

const imageSyntax = /^!\[[^\]\n]*\]\([^)\n]*\)/;
const linkSyntax = /^\[([^\]\n]*)\]\([^)\n]*\)/;
const lineMarker = /^(?:[ \t]*(?:#{1,6}|>|[-+*]|\d+[.)])[ \t]+)/;

/** The text a reader sees of some Markdown: no image syntax, link labels without addresses, no markers; with the source offset of each kept character. */
export function projectMarkdownText(text: string, withOffsets = false): { text: string; sourceOffsets?: number[] } {
  let out = '';
  const offsets: number[] = [];
  const keep = (character: string, at: number) => {
    out += character;
    if (withOffsets) for (let k = 0; k < character.length; k++) offsets.push(at + k);
  };
  let i = 0;
  let lineStart = true;
  while (i < text.length) {
    const rest = text.slice(i, i + 2048);
    if (lineStart) {
      lineStart = false;
      const fence = /^```[^\n]*/.exec(rest);
      if (fence) {
        i += fence[0].length;
        continue;
      }
      const marker = lineMarker.exec(rest);
      if (marker) {
        i += marker[0].length;
        continue;
      }
    }
    const image = imageSyntax.exec(rest);
    if (image) {
      i += image[0].length;
      continue;
    }
    const link = linkSyntax.exec(rest);
    if (link) {
      for (let k = 0; k < link[1].length; k++) if (!'*_~`'.includes(link[1][k])) keep(link[1][k], i + 1 + k);
      i += link[0].length;
      continue;
    }
    const character = text[i];
    if (!'*_~`'.includes(character)) keep(character, i);
    if (character === '\n') lineStart = true;
    i += 1;
  }
  return withOffsets ? { text: out, sourceOffsets: offsets } : { text: out };
}

/**
 * Characters, words and minutes (200 words a minute, at least 1) of a body. Characters and words are counted
 * as the editor counts them under the title, so a chapter has one count wherever the writer looks.
 */
export function readingMetrics(body: string): ReadingMetrics {
  const characters = countCharacters(body, false);
  const words = countWords(body);
  return { characters, words, minutes: Math.max(1, Math.ceil(words / 200)) };
}

/** The snippet of a searched text around a match: 42 code units before, 58 after, "…" where cut. */
export function matchSnippet(text: string, start: number, end: number): string {
  const from = Math.max(0, start - 42);
  const to = Math.min(text.length, end + 58);
  const core = text.slice(from, to).replace(/\s+/g, ' ').trim();
  return `${from > 0 ? '…' : ''}${core}${to < text.length ? '…' : ''}`;
}

/** The matches of a query in the reading blocks; a split paragraph is searched once, each match shown in its piece. */
export function readingMatches(blocks: readonly ReadingBlock[], query: string, caseSensitive: boolean): MatchEntry[] {
  if (query.trim() === '') return [];
  const out: MatchEntry[] = [];
  blocks.forEach((block, index) => {
    const prepared = block.prepared;
    if (prepared?.continuation) return;
    if (prepared !== undefined) {
      const source = prepared.paragraphSource ?? prepared;
      const pieces: { block: number; offset: number }[] = [];
      for (let k = index; k < blocks.length; k++) {
        const piece = blocks[k].prepared;
        if (piece === undefined || (k > index && !piece.continuation) || (piece.paragraphSource ?? piece) !== source) break;
        pieces.push({ block: k, offset: piece.textOffset ?? 0 });
      }
      for (const match of preparedTextMatches(prepared, query, caseSensitive)) {
        const piece = [...pieces].reverse().find((candidate) => candidate.offset <= match.start) ?? pieces[0];
        out.push({
          id: `match-${piece.block}-${out.length}-${match.start - piece.offset}`, block: piece.block,
          start: match.start - piece.offset, end: match.end - piece.offset, snippet: matchSnippet(source.text, match.start, match.end),
        });
      }
      return;
    }
    const searched = projectMarkdownText(block.text).text;
    for (const match of textMatches(searched, query, caseSensitive)) {
      out.push({ id: `match-${index}-${out.length}-${match.start}`, block: index, start: match.start, end: match.end, snippet: matchSnippet(searched, match.start, match.end) });
    }
  });
  return out;
}
