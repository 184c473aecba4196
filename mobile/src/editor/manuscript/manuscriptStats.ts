import { markdownToPlainText } from '@/editor/markdown';

/** The counts shown under a document's title. */
export interface ManuscriptStats {
  readonly characters: number;
  readonly words: number;
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * Characters (grapheme clusters, spaces included) and words (runs of non-space) of a body's plain text.
 * seam: the editor's own counts (visible text with block comments, tables and task boxes, and their caches)
 * arrive with the toolbar issue and replace this reading of the plain text.
 */
export function countManuscript(body: string): ManuscriptStats {
  const text = markdownToPlainText(body);
  let characters = 0;
  for (const _segment of graphemes.segment(text)) characters += 1;
  return { characters, words: text.match(/\S+/g)?.length ?? 0 };
}
