import { useCallback, useRef, useState } from 'react';
import type { CardDocument } from '@/formats';
import {
  type CastHistoryState, castHistoryOf, castUndoCount, closeCastTyping, editCastHistory, undoCastHistory,
} from './castHistory';

/** The cast session's edits with undo: what the cast view's `edit`, `undo` and `undoCount` take. */
export interface CastHistory {
  edit(update: (model: CardDocument) => CardDocument, commit?: boolean): void;
  undo(): void;
  /** Closes the typing run, so that it becomes one undo step. */
  finish(): void;
  undoCount: number;
}

/**
 * Keeps the undo history over a session's model. `data` is the session's model and `change` its change
 * function; a model that arrives from outside (a newer stored version) empties the history.
 */
export function useCastHistory(data: CardDocument, change: (update: (model: CardDocument) => CardDocument) => void): CastHistory {
  const state = useRef<CastHistoryState>(castHistoryOf(data));
  const seen = useRef(data);
  const [, render] = useState(0);
  // Only a model the session did not get from this history empties it; a render that still shows the
  // previous model (the session has not caught up yet) is not a replacement.
  if (data !== seen.current) {
    seen.current = data;
    if (data !== state.current.current) state.current = castHistoryOf(data);
  }

  const move = useCallback((next: CastHistoryState) => {
    const before = state.current;
    state.current = next;
    if (next.current !== before.current) change(() => next.current);
    render((count) => count + 1);
  }, [change]);

  const edit = useCallback(
    (update: (model: CardDocument) => CardDocument, commit = true) => move(editCastHistory(state.current, update, commit, Date.now())),
    [move],
  );
  const undo = useCallback(() => move(undoCastHistory(state.current)), [move]);
  const finish = useCallback(() => move(closeCastTyping(state.current)), [move]);
  return { edit, undo, finish, undoCount: castUndoCount(state.current) };
}
