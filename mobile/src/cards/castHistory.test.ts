import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { type CardDocument, parseCast, renameCast, serializeCast, setCastRelation, updateCastCard, withCardValue } from '@/formats';
import { CAST_HISTORY_LIMIT, castHistoryOf, castUndoCount, closeCastTyping, editCastHistory, undoCastHistory } from './castHistory';

const body = `<!--tavrin:cast-->

## Ann
<!-- tavrin:cast:id a -->
- 관계: Bo — Friends

## Bo
<!-- tavrin:cast:id b -->
- 역할: 주연
`;
const start = parseCast(body)!;
const setAge = (age: string) => (doc: CardDocument) => updateCastCard(doc, 'b', (card) => withCardValue(card, '나이', age));

describe('cast undo history', () => {
  it('a rename typed letter by letter follows into relation lines and is undone in one step with them', () => {
    let state = castHistoryOf(start);
    let typed = 'Bo';
    for (const letter of 'ris') {
      const previous = typed;
      typed += letter;
      state = editCastHistory(state, (doc) => renameCast(doc, 'b', typed, previous), false, 1000);
    }
    expect(state.current.cards[0].values.get('관계')).toBe('Boris — Friends');
    expect(state.current.cards[1].values.get('수정')).toBe('1000');
    expect(castUndoCount(state)).toBe(1);
    state = undoCastHistory(state);
    expect(serializeCast(state.current)).toBe(serializeCast(start));
    expect(castUndoCount(state)).toBe(0);
  });

  it('keeps twenty steps: the oldest of twenty-one committing edits can no longer be undone', () => {
    let state = castHistoryOf(start);
    for (let step = 1; step <= 21; step += 1) state = editCastHistory(state, setAge(String(step)), true, step);
    expect(castUndoCount(state)).toBe(CAST_HISTORY_LIMIT);
    for (let step = 0; step < 30; step += 1) state = undoCastHistory(state);
    expect(state.current.cards[1].values.get('나이')).toBe('1');
  });

  it('ignores an edit that changes nothing, and stamps only the cards an edit changed', () => {
    const state = castHistoryOf(start);
    expect(editCastHistory(state, (doc) => ({ ...doc }), true, 5)).toBe(state);
    const next = editCastHistory(state, (doc) => setCastRelation(doc, 'a', 'b', 'Rivals'), true, 5);
    expect(next.current.cards[0].values.get('수정')).toBe('5');
    expect(next.current.cards[1].values.has('수정')).toBe(false);
  });

  it('a committing edit closes the typing run before it, so each is its own step', () => {
    let state = editCastHistory(castHistoryOf(start), setAge('30'), false, 1);
    state = editCastHistory(state, (doc) => setCastRelation(doc, 'a', 'b', 'Rivals'), true, 2);
    expect(castUndoCount(state)).toBe(2);
    state = undoCastHistory(state);
    expect(state.current.cards[1].values.get('나이')).toBe('30');
    expect(state.current.cards[0].values.get('관계')).toBe('Bo — Friends');
  });

  it('undoing every step of any run of edits gives back the first model', () => {
    const edit = fc.record({
      age: fc.string({ maxLength: 4 }),
      rename: fc.constantFrom('', 'Bo', 'Boris', 'Ann'),
      relation: fc.constantFrom('', 'Rivals', 'Family'),
      commit: fc.boolean(),
      close: fc.boolean(),
    });
    fc.assert(
      fc.property(fc.array(edit, { maxLength: CAST_HISTORY_LIMIT }), (edits) => {
        let state = castHistoryOf(start);
        edits.forEach((step, index) => {
          state = editCastHistory(state, (doc) => {
            let next = setAge(step.age)(doc);
            if (step.rename !== '') next = renameCast(next, 'b', step.rename);
            if (step.relation !== '') next = setCastRelation(next, 'a', 'b', step.relation);
            return next;
          }, step.commit, index);
          if (step.close) state = closeCastTyping(state);
        });
        const steps = castUndoCount(state);
        for (let step = 0; step < steps; step += 1) state = undoCastHistory(state);
        expect(state.current).toBe(start);
      }),
      { numRuns: 300 },
    );
  });
});
