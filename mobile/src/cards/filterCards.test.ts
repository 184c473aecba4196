import { describe, expect, it } from 'vitest';
import { parseWorld } from '@/formats';
import { worldCardConfig } from './cardConfig';
import { filterCards } from './filterCards';

const world = parseWorld(`<!--tavrin:world-->

## Harbour
<!-- tavrin:world:id h -->
- 분류: 장소
- 수정: 300

## Guild
<!-- tavrin:world:id g -->
- 분류: organization
- 한 줄 설명: Keeps the harbour's ledgers
- 사진: data:image/png;base64,QUJD

## Anchor
<!-- tavrin:world:id a -->
- 분류: item
- 수정: 100
`)!;
const labels: Record<string, string> = { 'world.category0': 'Place', 'world.category1': 'Organization', 'world.category4': 'Item' };
const t = (key: string) => labels[key] ?? key;
const ids = (...args: Parameters<typeof filterCards>) => filterCards(...args).map((card) => card.id);

describe('card filtering', () => {
  it.each([
    // category, query, sort, ids
    [undefined, '', 'default', ['h', 'g', 'a']],
    [undefined, '  PLACE ', 'default', ['h']],
    [undefined, 'harbour', 'default', ['h', 'g']],
    ['organization', 'harbour', 'default', ['g']],
    [undefined, 'base64', 'default', []],
    [undefined, '', 'name', ['a', 'g', 'h']],
    [undefined, '', 'recent', ['h', 'a', 'g']],
  ] as const)('category %s, query %j, sort %s', (category, query, sort, expected) => {
    expect(ids(world.cards, worldCardConfig, category, query, sort, 'en', t)).toEqual(expected);
  });
});
