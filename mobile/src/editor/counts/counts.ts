import { TextCache } from './textCache';
import { visibleBlockText, visibleBodyText } from './visibleText';

/** The counts shown under a document's title. */
export interface TextCounts {
  characters: number;
  words: number;
}

const CACHE_LENGTH = 256_000;
const blocks = new TextCache<string>(CACHE_LENGTH, 4096);
const bodies = new TextCache<string>(CACHE_LENGTH, 4);
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Counting runs at every checkpoint; unchanged blocks and the last few bodies are not read again.
const visible = (body: string) => bodies.get(body, (text) => visibleBodyText(text, (block) => blocks.get(block, visibleBlockText)));

/** User-perceived characters (extended grapheme clusters) of a text. */
export function countGraphemes(text: string): number {
  let count = 0;
  for (const _segment of graphemes.segment(text)) count += 1;
  return count;
}

/** Characters a reader sees of a body, with or without white space. */
export function countCharacters(body: string, excludeSpaces: boolean): number {
  const text = visible(body);
  return countGraphemes(excludeSpaces ? text.replace(/\s+/g, '') : text);
}

/** Runs of non-white-space characters a reader sees of a body. */
export function countWords(body: string): number {
  return visible(body).match(/\S+/g)?.length ?? 0;
}
