import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  type ManuscriptChange, alignManuscriptChanges, compareManuscripts, comparisonItems, manuscriptComparisonText,
} from './comparison';
import { orderSides } from './comparisonSides';
import { manuscriptMetadata, manuscriptName } from './names';

const rowsOf = (before: string, after: string) => alignManuscriptChanges(comparisonItems(compareManuscripts(before, after)));
const lines = (count: number, prefix: string) => Array.from({ length: count }, (_, i) => `${prefix}${i}`).join('\n');

describe('compareManuscripts', () => {
  it.each<[string, string, string, ManuscriptChange[]]>([
    ['equal texts are one kept change', 'a\nb', 'a\nb', [{ kind: 'same', text: 'a\nb' }]],
    ['a line changed in place: removal before addition', 'a\nb\nc', 'a\nx\nc', [
      { kind: 'same', text: 'a' }, { kind: 'removed', text: 'b' }, { kind: 'added', text: 'x' }, { kind: 'same', text: 'c' },
    ]],
    ['lines added at the end join into one change', 'a', 'a\nb\nc', [{ kind: 'same', text: 'a' }, { kind: 'added', text: 'b\nc' }]],
    ['everything removed from an empty after', 'a\nb', '', [{ kind: 'removed', text: 'a\nb' }, { kind: 'added', text: '' }]],
    ['an added line ahead of a kept one', 'b', 'a\nb', [{ kind: 'added', text: 'a' }, { kind: 'same', text: 'b' }]],
  ])('%s', (_name, before, after, changes) => {
    expect(compareManuscripts(before, after)).toEqual(changes);
  });

  it('compares 600 by 500 lines by their common prefix and suffix only, middle in order', () => {
    const before = `${lines(10, 'head')}\n${lines(580, 'old')}\n${lines(10, 'tail')}`;
    const after = `${lines(10, 'head')}\n${lines(480, 'new')}\n${lines(10, 'tail')}`;
    expect(compareManuscripts(before, after)).toEqual([
      { kind: 'same', text: lines(10, 'head') },
      { kind: 'removed', text: lines(580, 'old') },
      { kind: 'added', text: lines(480, 'new') },
      { kind: 'same', text: lines(10, 'tail') },
    ]);
    // Above the limit a line shared only in the middle is not looked for.
    const shared = compareManuscripts(`${lines(600, 'x')}`, `${lines(250, 'y')}\nx300\n${lines(249, 'z')}`);
    expect(shared.map((change) => change.kind)).toEqual(['removed', 'added']);
  });
});

describe('alignManuscriptChanges', () => {
  it('a paragraph changed in place is one modified row with before and after', () => {
    expect(rowsOf('Title\n\nOne.\n\nTwo.', 'Title\n\nOne!\n\nTwo.')).toEqual([
      { kind: 'same', before: 'Title', after: 'Title' },
      { kind: 'modified', before: 'One.', after: 'One!' },
      { kind: 'same', before: 'Two.', after: 'Two.' },
    ]);
  });

  it('two removed paragraphs and one added give one modified and one removed row', () => {
    expect(alignManuscriptChanges([
      { kind: 'removed', text: 'a' }, { kind: 'removed', text: 'b' }, { kind: 'added', text: 'c' }, { kind: 'same', text: 'd' },
      { kind: 'added', text: 'e' },
    ])).toEqual([
      { kind: 'modified', before: 'a', after: 'c' }, { kind: 'removed', before: 'b' }, { kind: 'same', before: 'd', after: 'd' },
      { kind: 'added', after: 'e' },
    ]);
  });

  // Texts of a few short lines from a small alphabet, so that shared, moved and repeated lines are common.
  const text = fc.array(fc.constantFrom('a', 'b', 'c', 'a b', '', 'Ω', '가'), { maxLength: 14 }).map((parts) => parts.join('\n'));
  const nonBlankLines = (value: string) => value.split('\n').filter((line) => line.trim() !== '');

  it('a text aligned with itself has only kept rows; rows and changes reassemble both sides', () => {
    fc.assert(fc.property(text, text, (before, after) => {
      expect(rowsOf(before, before).every((row) => row.kind === 'same')).toBe(true);
      const changes = compareManuscripts(before, after);
      const side = (kind: 'removed' | 'added') => changes.filter((c) => c.kind !== kind).map((c) => c.text).join('\n');
      expect(side('added')).toBe(before);
      expect(side('removed')).toBe(after);
      const rows = rowsOf(before, after);
      expect(rows.flatMap((row) => (row.before === undefined ? [] : nonBlankLines(row.before)))).toEqual(nonBlankLines(before));
      expect(rows.flatMap((row) => (row.after === undefined ? [] : nonBlankLines(row.after)))).toEqual(nonBlankLines(after));
    }), { numRuns: 500 });
  });

  it('keeps as many lines as a longest common subsequence', () => {
    const lcs = (a: string[], b: string[]): number => {
      const table = Array.from({ length: a.length + 1 }, () => new Array<number>(b.length + 1).fill(0));
      for (let i = 1; i <= a.length; i++) {
        for (let j = 1; j <= b.length; j++) table[i][j] = a[i - 1] === b[j - 1] ? table[i - 1][j - 1] + 1 : Math.max(table[i - 1][j], table[i][j - 1]);
      }
      return table[a.length][b.length];
    };
    fc.assert(fc.property(text, text, (before, after) => {
      const kept = compareManuscripts(before, after).filter((c) => c.kind === 'same').reduce((n, c) => n + c.text.split('\n').length, 0);
      expect(kept).toBe(lcs(before.split('\n'), after.split('\n')));
    }), { numRuns: 300 });
  });
});

describe('manuscriptComparisonText', () => {
  it('drops block comments and definitions, numbers references and lists the notes', () => {
    const body = '<!-- tavrin:block align=center -->\nHarbour[^a] at dawn[^b].\n\nQuiet.\n\n[^a]: Old port.\n[^b]: Early.';
    const text = manuscriptComparisonText('Arrival', body);
    expect(text).toBe('Arrival\n\nHarbour¹ at dawn².\n\nQuiet.\n\n1) Old port.\n2) Early.');
  });

  it('is the title and a blank line for an empty body', () => {
    expect(manuscriptComparisonText('T', '')).toBe('T\n\n');
  });

  // Bodies as the editor stores them: the comparison shows the text the writer wrote, never its escapes.
  it.each([
    ['a trailing space and a line feed in a table cell', 'Calm&#32;\n\n| a&#10;b | c |\n| --- | --- |', 'Calm\n\na\nb c'],
    ['headings, emphasis, links and list markers', '# Harbour\n\n**Bold** and [a link](https://example.com)\n\n* one\n* two', 'Harbour\n\nBold and a link\n\none\ntwo'],
    ['a hard break and an escaped line start', 'Enters\\\nrope\n\n\\# not a heading', 'Enters\nrope\n\n# not a heading'],
    ['an empty list item left by a toolbar', 'Words\n\n* <!-- tavrin:block -->', 'Words\n\n'],
  ])('%s', (_name, body, shown) => {
    expect(manuscriptComparisonText('T', body)).toBe(`T\n\n${shown}`);
  });
});

describe('names and sides', () => {
  const t = (key: string, values?: Record<string, unknown>) => (values ? `${key}:${JSON.stringify(values)}` : key);
  const document = { id: 'd', bookId: 'b', title: 'T', body: '', imageAttachmentIds: [], createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-02T00:00:00.000Z' };
  const snapshot = { id: 'snapshot:1', documentId: 'd', manuscriptId: 'd', stage: 1, title: 'T', body: 'a b', imageAttachmentIds: [], createdAt: '2026-01-01T00:00:00.000Z' };

  it.each([
    ['a document never archived is the first draft', document, undefined, 'editor.versions.base'],
    ['a later stage without a name counts its revision', { ...document, manuscript: { manuscriptId: 'd', stage: 2 } }, undefined, 'editor.versions.stage:{"count":2}'],
    ['the current name', { ...document, manuscript: { manuscriptId: 'd', stage: 2, name: 'Mine' } }, undefined, 'Mine'],
    ['a version by its own name', document, { ...snapshot, name: 'Own' }, 'Own'],
    ['a name given later wins over the version\'s own', { ...document, manuscript: { manuscriptId: 'd', stage: 2, archivedNames: { 'snapshot:1': 'Editor notes' } } },
      { ...snapshot, name: 'Own' }, 'Editor notes'],
  ])('%s', (_name, doc, version, expected) => {
    expect(manuscriptName(t, doc, version)).toBe(expected);
  });

  it.each([
    [0, 'editor.versions.justNow'],
    [59 * 60_000, 'editor.versions.minutesAgo:{"count":59}'],
    [60 * 60_000, 'editor.versions.hoursAgo:{"count":1}'],
    [-5 * 60_000, 'editor.versions.justNow'],
  ])('metadata %d ms after the version', (elapsed, when) => {
    const at = Date.parse(snapshot.createdAt);
    expect(manuscriptMetadata(t, { ...snapshot, body: 'Ω 가[^n]\n\n[^n]: x' }, 'en', at + elapsed))
      .toBe(`${when} · editor.versions.characters:{"count":${Array.from('Ω 가¹\n\n1) x').length}}`);
  });

  it('puts an older version before the current text, and the newer of two selected versions after', () => {
    const older = { title: '', body: '', time: '2026-01-01T00:00:00.000Z', stage: 0 };
    const newer = { title: '', body: '', time: '2026-01-03T00:00:00.000Z', stage: 1 };
    expect(orderSides(older, newer)).toEqual({ before: older, after: newer });
    expect(orderSides(newer, older)).toEqual({ before: older, after: newer });
    const sameTime = { ...older, stage: 1 };
    expect(orderSides(sameTime, older)).toEqual({ before: older, after: sameTime });
  });
});
