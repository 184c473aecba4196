import { describe, expect, it } from 'vitest';
import { type Card, type CardDocument, cardPhoto, parseCardDocument, serializeCardDocument } from './cardDocument';
import { castMarkdown, parseCast, serializeCast } from './cast';
import { parseWorld, serializeWorld, setWorldPhoto, updateWorldCard, worldMarkdown } from './world';
import { hash31Base36 } from './hashes';

const card = (id: string, name: string, values: [string, string][] = []): Card => ({ id, name, values: new Map(values) });

describe('card document round trip', () => {
  const docs: [string, CardDocument][] = [
    ['no cards', { cards: [], extra: [] }],
    [
      'extra lines and multi-line values',
      {
        extra: ['intro line', '- stray: field'],
        cards: [
          card('c_1', 'Ann', [
            ['역할', '주인공'],
            ['관계', 'Bo — 친구\nCy — 라이벌'],
            ['notes', ' leading space\n\n  indented\n'],
            ['empty', ''],
          ]),
          card('c-2', '', [['한 줄 소개', 'first: with colon']]),
        ],
      },
    ],
  ];
  it.each(docs)('%s (cast and world)', (_, doc) => {
    for (const kind of ['cast', 'world'] as const) {
      const body = serializeCardDocument(doc, kind);
      expect(parseCardDocument(body, kind)).toEqual(doc);
      expect(serializeCardDocument(parseCardDocument(body, kind)!, kind)).toBe(body);
    }
  });

  it('writes the exact layout, cleaning names, labels and ids', () => {
    const doc = { extra: [], cards: [card('a b!', ' Ann\nLee ', [['a:b', 'one\n\ntwo']])] };
    expect(serializeCast(doc)).toBe(
      ['<!--tavrin:cast-->', '', '## Ann Lee', '<!-- tavrin:cast:id ab -->', '- ab: one', '  ', '  two', ''].join('\n'),
    );
  });
});

describe('card document reading', () => {
  it('recognises the marker after white space and refuses the other kind', () => {
    expect(parseCast('\n  <!--tavrin:cast-->  \n## A')!.cards).toHaveLength(1);
    expect(parseCast('<!--tavrin:world-->\n## A')).toBeUndefined();
    expect(parseWorld('text\n<!--tavrin:world-->')).toBeUndefined();
  });

  it('reads fields, continuations, replacements and drops lines after a blank', () => {
    const body = [
      '<!--tavrin:cast-->',
      'before',
      '',
      '## Ann',
      'dropped: no field yet',
      '* Role:  two spaces',
      '  continued',
      'appended as is',
      '- age: 7',
      '- Role: replaced',
      '',
      'dropped after blank',
      '## Bo',
    ].join('\n');
    const doc = parseCast(body)!;
    expect(doc.extra).toEqual(['before']);
    expect([...doc.cards[0].values]).toEqual([
      ['Role', 'replaced'],
      ['age', '7'],
    ]);
    expect(doc.cards[0].id).toBe(`legacy-0-${hash31Base36('## Ann')}`);
    expect(doc.cards[1].id).toBe(`legacy-1-${hash31Base36('## Bo')}`);
    const first = parseCast(body.replace('- Role: replaced', ''))!;
    expect(first.cards[0].values.get('Role')).toBe(' two spaces\ncontinued\nappended as is');
  });

  it('keeps the legacy id of a second card that repeats an id', () => {
    const body = ['<!--tavrin:world-->', '## A', '<!-- tavrin:world:id x -->', '## B', '<!-- tavrin:world:id x -->'].join('\n');
    const ids = parseWorld(body)!.cards.map((c) => c.id);
    expect(ids[0]).toBe('x');
    expect(ids[1]).toMatch(/^legacy-1-/);
  });
});

describe('card photos', () => {
  const base64 = 'A'.repeat(100);
  it.each([
    [`data:image/png;base64,${base64}`, true],
    [`data:image/jpeg;base64,${base64}==`, true],
    [`data:image/webp;base64,${base64}`, true],
    [`data:image/gif;base64,${base64}`, false],
    [`data:image/png;base64,${base64}!`, false],
    [`data:image/png;base64,${'A'.repeat(400_000 - 22)}`, true],
    [`data:image/png;base64,${'A'.repeat(400_001 - 22)}`, false],
  ])('%#: accepted %s', (photo, accepted) => {
    expect(cardPhoto(card('a', 'A', [['사진', photo]]))).toBe(accepted ? photo : undefined);
  });
});

describe('world cards', () => {
  it('reads older category names as ids and writes the ids back', () => {
    const body = ['<!--tavrin:world-->', '## Seoul', '- 분류: 장소', '## Guild', '- 분류: 기타', '## Odd', '- 분류: 바다'].join('\n');
    const doc = parseWorld(body)!;
    expect(doc.cards.map((c) => c.values.get('분류'))).toEqual(['place', 'other', '바다']);
    expect(serializeWorld(doc)).toContain('- 분류: place\n');
  });

  it('stamps a changed card and leaves an unchanged one alone', () => {
    const doc = { extra: [], cards: [card('w', 'Seoul', [['수정', '1']])] };
    expect(updateWorldCard(doc, 'w', (c) => ({ ...c, values: new Map(c.values) }))).toBe(doc);
    const changed = updateWorldCard(doc, 'w', (c) => ({ ...c, name: 'Busan' }));
    expect(changed.cards[0].name).toBe('Busan');
    expect(Number(changed.cards[0].values.get('수정'))).toBeGreaterThan(1);
    expect(doc.cards[0].name).toBe('Seoul');
  });

  it('refuses a photo over the document budget and keeps the previous one', () => {
    const photo = (n: number) => `data:image/png;base64,${'A'.repeat(n)}`;
    const doc = { extra: [], cards: [card('a', 'A', [['사진', photo(300_000)]]), card('b', 'B', [['사진', photo(10)]])] };
    expect(() => setWorldPhoto(doc, 'b', photo(300_000))).toThrow('WORLD_PHOTO_LIMIT');
    expect(doc.cards[1].values.get('사진')).toBe(photo(10));
    // The card's own previous photo does not count against it.
    expect(setWorldPhoto(doc, 'a', photo(599_000)).cards[0].values.get('사진')).toBe(photo(599_000));
  });

  it('exports visible fields only', () => {
    const body = serializeWorld({
      extra: [],
      cards: [
        card('a', 'Seoul', [['분류', 'place'], ['사진', 'data:x'], ['자세히', 'old\ncity'], ['수정', '5']]),
        card('b', 'Guild', []),
      ],
    });
    expect(worldMarkdown(body)).toBe('## Seoul\n- 분류: place\n- 자세히: old\n  city\n\n## Guild');
    expect(castMarkdown(body)).toBe(body);
    expect(castMarkdown(serializeCast({ extra: [], cards: [card('c', 'Ann', [['위치', '0.1,0.2'], ['나이', '7']])] }))).toBe(
      '## Ann\n- 나이: 7',
    );
  });
});
