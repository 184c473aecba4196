import { describe, expect, it } from 'vitest';
import { foldCase, proseMatches } from './matches';
import { br, docOf, node, para } from './testing';

describe('proseMatches', () => {
  const doc = docOf([
    para('a', 'An AB ab'),
    para('b', 'a', node('image', { src: 'attachment:x' }), 'b ', 'line', br(), 'two'),
    node('bullet_list', null, node('list_item', null, para('c', 'end'))),
  ]);

  it.each<[string, boolean, { from: number; to: number }[]]>([
    ['ab', false, [{ from: 4, to: 6 }, { from: 7, to: 9 }]],
    ['AB', true, [{ from: 4, to: 6 }]],
    ['ab\ufffc', false, []],
    ['', false, []],
    ['e\ntwo', false, [{ from: 18, to: 23 }]],
    ['two\nend', false, [{ from: 20, to: 30 }]],
    ['aa', false, []],
  ])('finds %j (case-sensitive: %s)', (query, caseSensitive, expected) => {
    expect(proseMatches(doc, query, caseSensitive)).toEqual(expected);
  });

  it('does not match across an image', () => {
    expect(proseMatches(doc, 'ab', false).every((match) => match.from < 10)).toBe(true);
  });

  it('folds case without changing lengths, so positions still map', () => {
    for (const text of ['ΣΊΣΥΦΟΣ ς', 'Straße ẞ', 'İstanbul', 'ǅ', '𐐀𐐨', 'ﬁ']) {
      expect(foldCase(text).length).toBe(text.length);
    }
    expect(foldCase('ΣΊΣΥΦΟΣ')).toBe(foldCase('σίσυφος'));
    expect(foldCase('ς')).toBe('σ');
    expect(foldCase('ẞ')).toBe('ß');
    expect(foldCase('𐐀')).toBe('𐐨');
    const greek = docOf([para('g', 'ΟΔΟΣ')]);
    expect(proseMatches(greek, 'οδος')).toEqual([{ from: 1, to: 5 }]);
  });
});
