import type { Attrs, Mark, MarkType } from 'prosemirror-model';
import type { EditorState, Transaction } from 'prosemirror-state';
import { toggleMark } from 'prosemirror-commands';
import { closeHistory } from 'prosemirror-history';
import { proseSchema } from './schema';

/** Marks the `format` operation toggles. */
export type ProseFormat = 'link' | 'em' | 'strong' | 'code' | 'strike' | 'textColor' | 'highlight';

function fullyPresent(state: EditorState, mark: Mark): boolean {
  const { selection } = state;
  if (selection.empty) return mark.isInSet(state.storedMarks ?? selection.$from.marks()) !== undefined;
  let present = true;
  let texts = 0;
  for (const range of selection.ranges) {
    state.doc.nodesBetween(range.$from.pos, range.$to.pos, (node) => {
      if (!node.isText) return true;
      texts += 1;
      if (!mark.isInSet(node.marks)) present = false;
      return false;
    });
  }
  return present && texts > 0;
}

function setMark(tr: Transaction, state: EditorState, mark: Mark): void {
  if (state.selection.empty) tr.addStoredMark(mark);
  else for (const range of state.selection.ranges) tr.addMark(range.$from.pos, range.$to.pos, mark);
}

/** Removes every mark of `type` over the selection and from the stored marks. */
export function removeMarkType(tr: Transaction, state: EditorState, type: MarkType): Transaction {
  for (const range of state.selection.ranges) tr.removeMark(range.$from.pos, range.$to.pos, type);
  return tr.removeStoredMark(type);
}

/**
 * Toggles `mark` over `state`'s selection as one undo step: a link is always set, a colour is removed
 * when exactly that colour is already there throughout, and the plain marks use the toolkit's toggle.
 */
export function formatTransaction(state: EditorState, name: ProseFormat, attrs?: Attrs): Transaction | null {
  const type = proseSchema.marks[name];
  if (name === 'link' || name === 'textColor' || name === 'highlight') {
    const mark = type.create(attrs);
    const tr = state.tr;
    if (name !== 'link' && fullyPresent(state, mark)) removeMarkType(tr, state, type);
    else setMark(tr, state, mark);
    return closeHistory(tr);
  }
  let result: Transaction | null = null;
  toggleMark(type)(state, (tr) => (result = tr));
  return result ? closeHistory(result) : null;
}
