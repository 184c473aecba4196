import { describe, expect, it } from 'vitest';
import type { Card, CardDocument } from './cardDocument';
import {
  castEdges,
  castPosition,
  castPreset,
  castStyles,
  formatCastPosition,
  relationTarget,
  serializeCastStyles,
} from './castGraph';
import {
  appendCastCard,
  deleteCast,
  moveCastCard,
  renameCast,
  setCastPortrait,
  setCastRelation,
  updateCastCard,
} from './castOperations';
import { parseCast, serializeCast } from './cast';

const card = (id: string, name: string, relations?: string, styles?: string): Card => {
  const values = new Map<string, string>();
  if (relations !== undefined) values.set('관계', relations);
  if (styles !== undefined) values.set('관계스타일', styles);
  return { id, name, values };
};
const doc = (...cards: Card[]): CardDocument => ({ cards, extra: [] });
const edgeSummary = (cards: readonly Card[]) =>
  castEdges(cards).map((e) => [e.id, e.label, e.style.color, e.style.arrow, e.custom, e.reciprocal ?? false]);

describe('relation targets', () => {
  const ann = card('ann', 'Ann');
  const anna = card('anna', 'Anna');
  const me = card('me', 'Me');
  it.each([
    ['a line beginning with the longer name', 'Anna — 친구', [me, ann, anna], 'anna'],
    ['a name that begins the line wins over a longer one inside', 'Ann and Annabel', [me, ann, card('x', 'Annabel')], 'ann'],
    ['a name shared by two cards', 'Ann — 친구', [me, ann, card('ann2', ' Ann ')], undefined],
    ['the card itself', 'Me — 나', [me, ann], undefined],
    ['no name', 'nobody', [me, ann], undefined],
  ])('%s', (_, line, cards, target) => {
    expect(relationTarget(line, me, cards)?.id).toBe(target);
  });
});

describe('cast edges', () => {
  it.each([
    ['a double-arrow preset pair merges', 'B — Rivals', 'A — Rivals', [['a|b', 'Rivals', 'deepAccent', 'double', false, true]]],
    [
      'a single-arrow preset pair stays two edges',
      'B — Mentor',
      'A — Mentor',
      [
        ['a|b', 'Mentor', 'ink', 'single', false, false],
        ['b|a', 'Mentor', 'ink', 'single', false, false],
      ],
    ],
    [
      'different labels stay two edges',
      'B — 가족',
      'A — 친구',
      [
        ['a|b', '가족', 'accent', 'none', false, false],
        ['b|a', '친구', 'secondary', 'none', false, false],
      ],
    ],
    ['an unknown label gets ink, solid, single', 'B: rivals', '', [['a|b', 'rivals', 'ink', 'single', false, false]]],
  ])('%s', (_, fromA, fromB, expected) => {
    expect(edgeSummary([card('a', 'A', fromA), card('b', 'B', fromB)])).toEqual(expected);
  });

  it('takes the first line per target, strips punctuation from labels and uses stored styles', () => {
    const a = card('a', 'A', ' (B) — [연인] ·\nB — 원수\nC', 'B|primary-700|dotted|none ; %E0%A4%A|accent|dashed|double');
    const b = card('b', 'B', 'A — 연인');
    const c = card('c', 'C');
    expect(edgeSummary([a, b, c])).toEqual([
      ['a|b', '연인', 'deepBrand', 'none', true, false],
      ['a|c', '', 'ink', 'single', false, false],
      ['b|a', '연인', 'brand', 'double', false, false],
    ]);
  });

  it('reads and writes stored styles', () => {
    const styles = castStyles('Ann%20Lee|brand|dashed|double;\n|ink|solid|none ; Bo|nope|wavy|up');
    expect([...styles]).toEqual([
      ['Ann Lee', { color: 'brand', shape: 'dashed', arrow: 'double' }],
      ['Bo', { color: 'ink', shape: 'solid', arrow: 'single' }],
    ]);
    expect(serializeCastStyles(styles)).toBe('Ann%20Lee|brand|dashed|double ; Bo|ink|solid|single');
  });

  it.each([
    [' 가족 ', { color: 'accent', shape: 'solid', arrow: 'none' }],
    ['Lovers', { color: 'brand', shape: 'solid', arrow: 'double' }],
    ['Enemies', { color: 'deepBrand', shape: 'dotted', arrow: 'double' }],
    ['lovers', { color: 'ink', shape: 'solid', arrow: 'single' }],
  ])('preset of %j', (label, style) => {
    expect(castPreset(label)).toEqual(style);
  });
});

describe('cast positions', () => {
  const at = (position: string) => ({ id: 'a', name: 'A', values: new Map([['위치', position]]) });
  it.each([
    ['0.25, 0.75', 0, 3, { x: 0.25, y: 0.75 }],
    ['-5,9', 0, 3, { x: -1 / 3, y: 4 / 3 }],
    ['1.2.3,0', 0, 1, { x: 0.5, y: 0.45 }],
    ['', 0, 4, { x: 0.5, y: 0.16 }],
    ['x', 1, 4, { x: 0.81, y: 0.46 }],
  ])('%j (index %i of %i)', (position, index, count, expected) => {
    const { x, y } = castPosition(at(position), index, count);
    expect(x).toBeCloseTo(expected.x, 10);
    expect(y).toBeCloseTo(expected.y, 10);
  });

  it('formats a dragged position with five decimals', () => {
    expect(formatCastPosition(0.123456, -0.1)).toBe('0.12346,-0.10000');
  });
});

describe('cast operations', () => {
  const base = () => doc(card('a', 'Ann', 'Bo — 친구\nnote line'), card('b', 'Bo', 'Ann — 친구'), card('c', 'Cy'));

  it('sets a relation in place of the first line, drops later ones and stores the style', () => {
    const start = doc(card('a', 'Ann', '\nBo — old\nCy — 가족\nBo — again\n'), card('b', 'Bo'), card('c', 'Cy'));
    const style = { color: 'brand', shape: 'dotted', arrow: 'none' } as const;
    const next = setCastRelation(start, 'a', 'b', ' 라이벌\n', style);
    expect(next.cards[0].values.get('관계')).toBe('Bo — 라이벌\nCy — 가족');
    expect(next.cards[0].values.get('관계스타일')).toBe('Bo|brand|dotted|none');
    expect(start.cards[0].values.get('관계')).toBe('\nBo — old\nCy — 가족\nBo — again\n');
    // Without a style the stored entry goes; a missing line is appended.
    const plain = setCastRelation(next, 'a', 'c', '');
    expect(plain.cards[0].values.get('관계')).toBe('Bo — 라이벌\nCy — ');
    expect(setCastRelation(next, 'a', 'b', 'x').cards[0].values.get('관계스타일')).toBe('');
  });

  it('ignores relations to itself, to missing or unnamed cards', () => {
    const start = base();
    expect(setCastRelation(start, 'a', 'a', 'x')).toBe(start);
    expect(setCastRelation(start, 'a', 'zz', 'x')).toBe(start);
    expect(setCastRelation(doc(card('a', 'Ann'), card('b', ' ')), 'a', 'b', 'x').cards[0].values.size).toBe(0);
  });

  it('removes a reciprocal pair in both directions, a one-way relation only on its side', () => {
    const start = base();
    const removed = setCastRelation(start, 'a', 'b', '', undefined, true);
    expect(removed.cards[0].values.get('관계')).toBe('note line');
    expect(removed.cards[1].values.get('관계')).toBe('');
    const oneWay = doc(card('a', 'Ann', 'Bo — 스승'), card('b', 'Bo', 'Ann — 스승'));
    const kept = setCastRelation(oneWay, 'a', 'b', '', undefined, true);
    expect(kept.cards[1].values.get('관계')).toBe('Ann — 스승');
  });

  it('renames a card and rewrites the lines and styles that named it', () => {
    const start = doc(card('a', 'Ann', 'Bo — 친구'), card('b', 'Bo', 'Ann — 친구', 'Ann|brand|solid|none'), card('c', 'Cy'));
    const next = renameCast(start, 'a', ' Anna\nLee ');
    expect(next.cards[0].name).toBe('Anna Lee');
    expect(next.cards[1].values.get('관계')).toBe('Anna Lee — 친구');
    expect(next.cards[1].values.get('관계스타일')).toBe('Anna%20Lee|brand|solid|none');
    expect([...next.cards[2].values]).toEqual([
      ['관계', ''],
      ['관계스타일', ''],
    ]);
    expect(renameCast(start, 'a', ' \n ').cards.map((c) => c.name)).toEqual(['', 'Bo', 'Cy']);
    // The screen may pass the name as it stood before the edit began.
    const typed = updateCastCard(start, 'a', (c) => ({ ...c, name: 'An' }));
    expect(renameCast(typed, 'a', 'Ana', 'Ann').cards[1].values.get('관계')).toBe('Ana — 친구');
  });

  it('deletes a card with every relation to it', () => {
    const start = doc(card('a', 'Ann', 'Bo — 친구'), card('b', 'Bo', 'Ann — 친구\nCy — 가족', 'Ann|brand|solid|none'), card('c', 'Cy'));
    const next = deleteCast(start, 'a');
    expect(next.cards.map((c) => c.id)).toEqual(['b', 'c']);
    expect(next.cards[1]).toBe(start.cards[2]);
    expect(next.cards[0].values.get('관계')).toBe('Cy — 가족');
    expect(next.cards[0].values.get('관계스타일')).toBe('');
  });

  it('guards the photo budget, moves and appends cards', () => {
    const photo = (n: number) => `data:image/png;base64,${'A'.repeat(n)}`;
    const start = setCastPortrait(base(), 'a', photo(500_000));
    expect(() => setCastPortrait(start, 'b', photo(100_000))).toThrow('CAST_PHOTO_LIMIT');
    expect(setCastPortrait(start, 'b', photo(99_000)).cards[1].values.get('사진')).toBe(photo(99_000));
    // The budget counts code points, so a stray non-ASCII value weighs one per character.
    const astral = updateCastCard(base(), 'a', (c) => ({ ...c, values: new Map([['사진', '😀'.repeat(300_000)]]) }));
    expect(() => setCastPortrait(astral, 'b', photo(300_000 - 22))).not.toThrow();
    expect(() => setCastPortrait(astral, 'b', photo(300_001 - 22))).toThrow('CAST_PHOTO_LIMIT');
    expect(moveCastCard(start, 'a', 2).cards.map((c) => c.id)).toEqual(['c', 'b', 'a']);
    expect(moveCastCard(start, 'a', -1)).toBe(start);
    expect(appendCastCard(start, 'new').cards.at(-1)).toEqual({ id: 'new', name: '', values: new Map() });
  });

  it('survives a write and read after edits', () => {
    const edited = setCastRelation(base(), 'c', 'a', 'Mentor', { color: 'ink', shape: 'dashed', arrow: 'single' });
    expect(parseCast(serializeCast(edited))).toEqual(edited);
  });
});
