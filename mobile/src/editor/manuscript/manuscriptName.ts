/** The most grapheme clusters a manuscript or version name keeps. */
export const MANUSCRIPT_NAME_GRAPHEMES = 100;

// The stored manuscript state also refuses names of more than 100 UTF-16 code units.
const MANUSCRIPT_NAME_UNITS = 100;

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * The first 100 grapheme clusters of a name, fewer when more would not fit the stored limit of 100 UTF-16
 * code units; a cluster is never cut. Used on every keystroke in the name fields.
 */
export function limitManuscriptName(text: string): string {
  let kept = '';
  let count = 0;
  for (const { segment } of graphemes.segment(text)) {
    if (count === MANUSCRIPT_NAME_GRAPHEMES || kept.length + segment.length > MANUSCRIPT_NAME_UNITS) break;
    kept += segment;
    count += 1;
  }
  return kept;
}

/** A name as it is stored: trimmed, then limited as by `limitManuscriptName`. */
export function normalizeManuscriptName(text: string): string {
  return limitManuscriptName(text.trim());
}
