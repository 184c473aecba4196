// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { type CardDocument, parseCast } from '@/formats';
import { useTestRoot } from '@/testing/reactRoot';
import { type CastView, useCastView } from './useCastView';

const view = useTestRoot();
const cast = parseCast(`<!--tavrin:cast-->

## Ann
<!-- tavrin:cast:id a -->
- 역할:  주인공 

## Anton
<!-- tavrin:cast:id b -->
- 역할: 조연

## Cy
<!-- tavrin:cast:id c -->
- 역할: 주인공
`)!;

function Host({ doc, seen }: { doc: CardDocument; seen: { current?: CastView } }) {
  seen.current = useCastView(doc.cards);
  return null;
}

async function render(doc: CardDocument, seen: { current?: CastView }) {
  await act(async () => view.root.render(<Host doc={doc} seen={seen} />));
}

describe('cast view state', () => {
  it('filters by role and name, and keeps the selection only while nothing changes under it', async () => {
    const seen: { current?: CastView } = {};
    await render(cast, seen);
    expect(seen.current!.roles).toEqual(['주인공', '조연']);
    expect(seen.current!.matchedIds).toBeUndefined();

    await act(async () => seen.current!.select('b'));
    expect(seen.current!.selected).toBe('b');
    await act(async () => seen.current!.select('b'));
    expect(seen.current!.selected).toBeUndefined();

    await act(async () => seen.current!.select('c'));
    await act(async () => seen.current!.setRole('주인공'));
    expect(seen.current!.selected).toBeUndefined();
    expect([...seen.current!.matchedIds!]).toEqual(['a', 'c']);
    await act(async () => seen.current!.setQuery('AN'));
    expect(seen.current!.matched.map((card) => card.id)).toEqual(['a']);

    await act(async () => seen.current!.select('a'));
    expect(seen.current!.selected).toBe('a');
    await render({ ...cast, cards: cast.cards.filter((card) => card.id !== 'a') }, seen);
    expect(seen.current!.selected).toBeUndefined();
  });
});
