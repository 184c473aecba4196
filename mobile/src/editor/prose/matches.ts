import type { Node as ProseNode } from 'prosemirror-model';

/** A literal match: `from` is where its first character starts, `to` where its last one ends. */
export interface ProseMatch {
  from: number;
  to: number;
}

const leaf = '\ufffc';

/**
 * Folds case one code point at a time and never changes a code point's length, so an index into the
 * folded text is an index into the original. Upper-then-lower gives the simple folding ("ς" and "Σ"
 * meet at "σ"); a code point whose mapping would change its length is left as it is.
 * @internal
 */
export function foldCase(text: string): string {
  let folded = '';
  for (const point of text) {
    const upper = point.toUpperCase();
    const lower = upper.length === point.length ? upper.toLowerCase() : '';
    if (lower.length === point.length) folded += lower;
    else {
      const plain = point.toLowerCase();
      folded += plain.length === point.length ? plain : point;
    }
  }
  return folded;
}

interface SearchText {
  text: string;
  starts: number[];
  ends: number[];
}

function searchText(doc: ProseNode): SearchText {
  const result: SearchText = { text: '', starts: [], ends: [] };
  const push = (chars: string, start: number, end: number) => {
    result.text += chars;
    result.starts.push(start);
    result.ends.push(end);
  };
  let previousEnd: number | null = null;
  doc.descendants((block, pos) => {
    if (!block.isTextblock) return true;
    const contentStart = pos + 1;
    if (previousEnd !== null) push('\n', previousEnd, contentStart);
    block.forEach((child, offset) => {
      const at = contentStart + offset;
      if (child.isText) {
        const text = child.text ?? '';
        for (let i = 0; i < text.length; i++) push(text[i], at + i, at + i + 1);
      } else push(child.type.name === 'hard_break' ? '\n' : leaf, at, at + child.nodeSize);
    });
    previousEnd = contentStart + block.content.size;
    return false;
  });
  return result;
}

/** Literal, non-overlapping matches of `query` in the document's text blocks, case-folded unless asked. */
export function proseMatches(document: ProseNode, query: string, caseSensitive = false): ProseMatch[] {
  if (query === '' || query.includes(leaf)) return [];
  const { text, starts, ends } = searchText(document);
  const haystack = caseSensitive ? text : foldCase(text);
  const needle = caseSensitive ? query : foldCase(query);
  const matches: ProseMatch[] = [];
  let index = haystack.indexOf(needle);
  while (index >= 0) {
    matches.push({ from: starts[index], to: ends[index + needle.length - 1] });
    index = haystack.indexOf(needle, index + needle.length);
  }
  return matches;
}
