import { TextCache } from './textCache';
import { visibleBlockText, visibleBodyText } from './visibleText';

/** The counts shown under a document's title. */
export interface TextCounts {
  characters: number;
  words: number;
}

// One block's visible text with its counts, so a body is counted from the blocks that changed.
interface BlockCount {
  text: string;
  bare: string;
  characters: number;
  bareCharacters: number;
  words: number;
}

const CACHE_LENGTH = 256_000;
// Block counts are kept for a whole long manuscript: once its blocks outgrow the cache, every count of the
// body segments all of them again (seconds for 100,000 words).
const BLOCK_CACHE_LENGTH = 8_000_000;
const BLOCK_CACHE_ENTRIES = 65_536;
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** Length of the pieces a long text is segmented in. */
const PIECE = 1024;

function segmentCount(text: string): number {
  let count = 0;
  for (const _segment of graphemes.segment(text)) count += 1;
  return count;
}

// Where a cluster always ends within the 64 code units from `from`: after a line feed, or after a space that
// an ASCII character follows (neither can be joined to what comes before them); -1 when there is no such place.
function safeCut(text: string, from: number): number {
  const end = Math.min(text.length - 1, from + 64);
  for (let at = from; at < end; at += 1) {
    const code = text.charCodeAt(at);
    if (code === 10) return at + 1;
    if (code === 32 && text.charCodeAt(at + 1) < 128) return at + 1;
  }
  return -1;
}

/**
 * User-perceived characters (extended grapheme clusters) of a text. A long text is segmented in pieces cut
 * where a cluster always ends: the segmenter takes time growing faster than the length of one long text.
 */
export function countGraphemes(text: string): number {
  let count = 0;
  let start = 0;
  while (text.length - start > PIECE) {
    const cut = safeCut(text, start + PIECE);
    if (cut < 0) {
      // No safe place nearby: the piece's last cluster may go on, so the next piece starts with it.
      const piece = text.slice(start, start + 2 * PIECE);
      let clusters = 0;
      let last = 0;
      for (const segment of graphemes.segment(piece)) {
        clusters += 1;
        last = segment.index;
      }
      if (last === 0) break;
      count += clusters - 1;
      start += last;
      continue;
    }
    count += segmentCount(text.slice(start, cut));
    start = cut;
  }
  return count + segmentCount(text.slice(start));
}

const wordCount = (text: string) => text.match(/\S+/g)?.length ?? 0;

function blockCount(block: string): BlockCount {
  const text = visibleBlockText(block);
  const bare = text.replace(/\s+/g, '');
  return { text, bare, characters: countGraphemes(text), bareCharacters: countGraphemes(bare), words: wordCount(text) };
}

// Longer than any grapheme cluster met in text, so a junction's clusters are whole on both sides.
const EDGE = 32;

// Clusters two texts share across their junction when joined (a combining mark or joiner after the first).
function joinedClusters(before: string, after: string): number {
  if (before === '' || after === '') return 0;
  // Two ASCII characters only ever form one cluster as CR LF; asking the segmenter costs more than the sum.
  const last = before.charCodeAt(before.length - 1);
  const first = after.charCodeAt(0);
  if (last < 128 && first < 128 && !(last === 13 && first === 10)) return 0;
  const end = before.slice(-EDGE);
  const start = after.slice(0, EDGE);
  return countGraphemes(end) + countGraphemes(start) - countGraphemes(end + start);
}

const blocks = new TextCache<BlockCount>(BLOCK_CACHE_LENGTH, BLOCK_CACHE_ENTRIES);
const bodies = new TextCache<{ withSpaces: number; withoutSpaces: number; words: number }>(CACHE_LENGTH, 4);

// The counts of the body's visible text (its blocks' texts joined with nothing between them), summed per
// block with what joining changes at each junction: a word or cluster running across it counts once.
function counted(body: string) {
  return bodies.get(body, (text) => {
    const parts: BlockCount[] = [];
    visibleBodyText(text, (block) => {
      const count = blocks.get(block, blockCount);
      parts.push(count);
      return count.text;
    });
    let withSpaces = 0;
    let withoutSpaces = 0;
    let words = 0;
    let last = '';
    let bare = '';
    for (const part of parts) {
      withSpaces += part.characters - joinedClusters(last, part.text);
      withoutSpaces += part.bareCharacters - joinedClusters(bare, part.bare);
      words += part.words - (/\S$/.test(last) && /^\S/.test(part.text) ? 1 : 0);
      if (part.text !== '') last = part.text;
      if (part.bare !== '') bare = part.bare;
    }
    return { withSpaces, withoutSpaces, words };
  });
}

/** Characters a reader sees of a body, with or without white space. */
export function countCharacters(body: string, excludeSpaces: boolean): number {
  const counts = counted(body);
  return excludeSpaces ? counts.withoutSpaces : counts.withSpaces;
}

/** Runs of non-white-space characters a reader sees of a body. */
export function countWords(body: string): number {
  return counted(body).words;
}
