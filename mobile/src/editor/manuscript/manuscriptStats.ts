import { countCharacters, countWords } from '@/editor/counts';

/** The counts shown under a document's title. */
export interface ManuscriptStats {
  readonly characters: number;
  readonly words: number;
}

/** Characters (with spaces) and words a reader sees of a body. */
export function countManuscript(body: string): ManuscriptStats {
  return { characters: countCharacters(body, false), words: countWords(body) };
}
