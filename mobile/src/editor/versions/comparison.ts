import { visibleBlockText, visibleMarkdownText } from '@/editor/counts';
import {
  annotationReferences, isAnnotationDefinitionBlock, normalizeAnnotationReferences, paragraphBlocks, parseBlockDecoration,
  parseDocumentAnnotations, superscriptNumber,
} from '@/editor/markdown';

/** A run of lines both texts share, or that only one of them has. */
export interface ManuscriptChange {
  readonly kind: 'same' | 'added' | 'removed';
  readonly text: string;
}

/** One row of the comparison: a paragraph kept, changed in place, removed or added. */
export interface AlignedRow {
  readonly kind: 'same' | 'modified' | 'removed' | 'added';
  readonly before?: string;
  readonly after?: string;
}

/** Above this many line pairs the longest common subsequence is not computed. */
export const COMPARISON_TABLE_LIMIT = 250_000;

/**
 * The text two versions are compared by: the title, a blank line, what a reader sees of the body's blocks
 * (no block comments, Markdown markers or character references; annotation definitions left out and
 * references written as their superscript numbers), then one line per annotation.
 */
export function manuscriptComparisonText(title: string, body: string): string {
  const normalized = normalizeAnnotationReferences(body);
  const annotations = parseDocumentAnnotations(normalized);
  const numbers = new Map(annotations.map((annotation) => [annotation.id, annotation.number]));
  const blocks = paragraphBlocks(normalized)
    .filter((block) => !isAnnotationDefinitionBlock(block.text))
    .map((block) => {
      // A block keeps the blank line after it; the join puts it back.
      const content = parseBlockDecoration(block.text).content.replace(/\n+$/, '');
      let written = '';
      let at = 0;
      for (const reference of annotationReferences(content)) {
        const number = numbers.get(reference.id);
        if (number === undefined) continue;
        written += content.slice(at, reference.start) + superscriptNumber(number);
        at = reference.end;
      }
      // The writer compares what they wrote, not how the body stores it.
      return visibleBlockText(written + content.slice(at)).replace(/\s+$/, '');
    });
  const notes = annotations.map((annotation) => `${annotation.number}) ${visibleMarkdownText(annotation.text).replace(/\s+/g, ' ')}`);
  return [`${title}\n\n${blocks.join('\n\n')}`, ...(notes.length > 0 ? [notes.join('\n')] : [])].join('\n\n');
}

// Consecutive changes of one kind become one, their texts joined by line feeds.
function joined(lines: readonly { kind: ManuscriptChange['kind']; line: string }[]): ManuscriptChange[] {
  const changes: { kind: ManuscriptChange['kind']; lines: string[] }[] = [];
  for (const { kind, line } of lines) {
    const last = changes.at(-1);
    if (last?.kind === kind) last.lines.push(line);
    else changes.push({ kind, lines: [line] });
  }
  return changes.map(({ kind, lines: texts }) => ({ kind, text: texts.join('\n') }));
}

// Common leading and trailing lines kept; the middle of each side removed and added.
function prefixSuffix(before: readonly string[], after: readonly string[]): ManuscriptChange[] {
  let lead = 0;
  while (lead < before.length && lead < after.length && before[lead] === after[lead]) lead++;
  let trail = 0;
  while (trail < before.length - lead && trail < after.length - lead && before[before.length - 1 - trail] === after[after.length - 1 - trail]) trail++;
  const parts: { kind: ManuscriptChange['kind']; lines: readonly string[] }[] = [
    { kind: 'same', lines: before.slice(0, lead) },
    { kind: 'removed', lines: before.slice(lead, before.length - trail) },
    { kind: 'added', lines: after.slice(lead, after.length - trail) },
    { kind: 'same', lines: before.slice(before.length - trail) },
  ];
  return parts.filter((part) => part.lines.length > 0).map((part) => ({ kind: part.kind, text: part.lines.join('\n') }));
}

/**
 * The line changes that turn `before` into `after`: a longest common subsequence of lines, a removal
 * first on ties; by common prefix and suffix alone when the line pairs exceed the table limit.
 */
export function compareManuscripts(before: string, after: string): ManuscriptChange[] {
  if (before === after) return [{ kind: 'same', text: before }];
  const a = before.split('\n');
  const b = after.split('\n');
  if (a.length * b.length > COMPARISON_TABLE_LIMIT) return prefixSuffix(a, b);
  const width = b.length + 1;
  // table[i * width + j]: the longest common subsequence of a[i..] and b[j..].
  const table = new Uint32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      table[i * width + j] = a[i] === b[j]
        ? table[(i + 1) * width + j + 1] + 1
        : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
    }
  }
  const lines: { kind: ManuscriptChange['kind']; line: string }[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && a[i] === b[j]) {
      lines.push({ kind: 'same', line: a[i] });
      i++;
      j++;
    } else if (j < b.length && (i >= a.length || table[i * width + j + 1] > table[(i + 1) * width + j])) {
      lines.push({ kind: 'added', line: b[j++] });
    } else {
      lines.push({ kind: 'removed', line: a[i++] });
    }
  }
  return joined(lines);
}

/** The paragraphs of a change's text: runs of lines that are not blank. */
export function changeParagraphs(text: string): string[] {
  const paragraphs: string[] = [];
  let current: string[] = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '') {
      if (current.length > 0) paragraphs.push(current.join('\n'));
      current = [];
    } else current.push(line);
  }
  if (current.length > 0) paragraphs.push(current.join('\n'));
  return paragraphs;
}

/** Each change cut into its paragraphs, every paragraph an item of the change's kind. */
export function comparisonItems(changes: readonly ManuscriptChange[]): ManuscriptChange[] {
  return changes.flatMap((change) => changeParagraphs(change.text).map((text) => ({ kind: change.kind, text })));
}

/**
 * Rows from paragraph items: a kept item is a "same" row; a run of other items pairs its removed and added
 * paragraphs position by position ("modified"), the rest "removed" or "added".
 */
export function alignManuscriptChanges(items: readonly ManuscriptChange[]): AlignedRow[] {
  const rows: AlignedRow[] = [];
  let removed: string[] = [];
  let added: string[] = [];
  const flush = () => {
    for (let k = 0; k < Math.max(removed.length, added.length); k++) {
      if (k < removed.length && k < added.length) rows.push({ kind: 'modified', before: removed[k], after: added[k] });
      else if (k < removed.length) rows.push({ kind: 'removed', before: removed[k] });
      else rows.push({ kind: 'added', after: added[k] });
    }
    removed = [];
    added = [];
  };
  for (const item of items) {
    if (item.kind === 'same') {
      flush();
      rows.push({ kind: 'same', before: item.text, after: item.text });
    } else if (item.kind === 'removed') removed.push(item.text);
    else added.push(item.text);
  }
  flush();
  return rows;
}
