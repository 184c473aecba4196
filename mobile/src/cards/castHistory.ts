import { CARD_METADATA, type Card, type CardDocument, withCardValue } from '@/formats';

/** The undo history of a cast: earlier models, the model a typing run started from, and the current model. */
export interface CastHistoryState {
  readonly stack: readonly CardDocument[];
  readonly checkpoint: CardDocument;
  readonly current: CardDocument;
}

/** Most undo steps kept. */
export const CAST_HISTORY_LIMIT = 20;

/** A history holding only `model`. */
export function castHistoryOf(model: CardDocument): CastHistoryState {
  return { stack: [], checkpoint: model, current: model };
}

const sameValues = (a: Card, b: Card) => a.name === b.name && JSON.stringify([...a.values]) === JSON.stringify([...b.values]);

function sameDocument(a: CardDocument, b: CardDocument): boolean {
  return (
    a.cards.length === b.cards.length &&
    a.cards.every((card, index) => card.id === b.cards[index].id && sameValues(card, b.cards[index])) &&
    JSON.stringify(a.extra) === JSON.stringify(b.extra)
  );
}

/** `next` with "수정" set to `now` on every card whose name or values differ from the same card in `previous`. */
export function stampCastChanges(previous: CardDocument, next: CardDocument, now: number): CardDocument {
  const before = new Map(previous.cards.map((card) => [card.id, card]));
  let changed = false;
  const cards = next.cards.map((card) => {
    const old = before.get(card.id);
    if (old && sameValues(old, card)) return card;
    changed = true;
    return withCardValue(card, CARD_METADATA.modified, String(now));
  });
  return changed ? { ...next, cards } : next;
}

function push(stack: readonly CardDocument[], model: CardDocument): CardDocument[] {
  return [...stack, model].slice(-CAST_HISTORY_LIMIT);
}

/** Closes a typing run: when it changed the model, its start becomes one undo step. */
export function closeCastTyping(state: CastHistoryState): CastHistoryState {
  if (state.current === state.checkpoint) return state;
  return { stack: push(state.stack, state.checkpoint), checkpoint: state.current, current: state.current };
}

/**
 * Applies an edit. A committing edit closes the typing run and is its own undo step; a typing edit joins
 * the run. An edit that changes nothing leaves the history as it was.
 */
export function editCastHistory(
  state: CastHistoryState, update: (model: CardDocument) => CardDocument, commit: boolean, now: number,
): CastHistoryState {
  const result = update(state.current);
  if (result === state.current || sameDocument(result, state.current)) return state;
  const next = stampCastChanges(state.current, result, now);
  if (!commit) return { ...state, current: next };
  const closed = closeCastTyping(state);
  return { stack: push(closed.stack, closed.current), checkpoint: next, current: next };
}

/** Closes the typing run and goes back to the last stacked model. */
export function undoCastHistory(state: CastHistoryState): CastHistoryState {
  const closed = closeCastTyping(state);
  const previous = closed.stack.at(-1);
  if (previous === undefined) return closed;
  return { stack: closed.stack.slice(0, -1), checkpoint: previous, current: previous };
}

/** Number of undo steps, counting an open typing run that changed the model. */
export function castUndoCount(state: CastHistoryState): number {
  return state.stack.length + (state.current === state.checkpoint ? 0 : 1);
}
