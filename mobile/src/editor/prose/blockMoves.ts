import type { Node as ProseNode } from 'prosemirror-model';
import { NodeSelection, Selection, TextSelection, type EditorState, type Transaction } from 'prosemirror-state';
import { closeHistory } from 'prosemirror-history';
import { topBlockAt, topBlockAtIndex, topBlockById } from './blocks';

// Moves the top-level blocks `first`..`last` before the block at `target` (after it with `after`); the
// selection keeps its offset inside the moved group, clamped to lie inside it.
function moveGroup(state: EditorState, first: number, last: number, target: number, after: boolean): Transaction {
  const doc = state.doc;
  const start = topBlockAtIndex(doc, first).pos;
  const lastBlock = topBlockAtIndex(doc, last);
  const end = lastBlock.pos + lastBlock.node.nodeSize;
  const size = end - start;
  const targetBlock = topBlockAtIndex(doc, target);
  const targetPos = after ? targetBlock.pos + targetBlock.node.nodeSize : targetBlock.pos;
  const group = doc.slice(start, end).content;
  const tr = state.tr.delete(start, end);
  const insertAt = tr.mapping.map(targetPos);
  tr.insert(insertAt, group);
  const node = state.selection instanceof NodeSelection;
  const place = (pos: number) => insertAt + Math.max(node ? 0 : 1, Math.min(pos - start, size - 1));
  const selection = node
    ? nodeSelectionAt(tr.doc, place(state.selection.from))
    : TextSelection.between(tr.doc.resolve(place(state.selection.anchor)), tr.doc.resolve(place(state.selection.head)));
  return closeHistory(tr.setSelection(selection));
}

function nodeSelectionAt(doc: ProseNode, pos: number): Selection {
  const $pos = doc.resolve(pos);
  return $pos.nodeAfter && NodeSelection.isSelectable($pos.nodeAfter) ? NodeSelection.create(doc, pos) : Selection.near($pos);
}

/** Moves the consecutive top-level blocks `ids` before (or after) the block `targetId`; null when not allowed. */
export function moveBlocksTransaction(
  state: EditorState,
  ids: readonly string[],
  targetId: string,
  after: boolean,
): Transaction | null {
  if (ids.length === 0 || ids.includes(targetId)) return null;
  const indices: number[] = [];
  for (const id of new Set(ids)) {
    const block = topBlockById(state.doc, id);
    if (!block) return null;
    indices.push(block.index);
  }
  indices.sort((a, b) => a - b);
  const first = indices[0];
  const last = indices[indices.length - 1];
  if (last - first + 1 !== indices.length) return null;
  const target = topBlockById(state.doc, targetId);
  if (!target) return null;
  return moveGroup(state, first, last, target.index, after);
}

/** Swaps the top-level blocks the selection touches with their neighbour before (-1) or after (+1). */
export function moveBlockTransaction(state: EditorState, direction: -1 | 1): Transaction | null {
  const { doc, selection } = state;
  const first = topBlockAt(doc, selection.from).index;
  let last = topBlockAt(doc, selection.to).index;
  if (last > first) {
    const endBlock = topBlockAtIndex(doc, last);
    const startOfEnd = Selection.findFrom(doc.resolve(endBlock.pos), 1, true)?.from ?? endBlock.pos + 1;
    if (selection.to <= startOfEnd) last -= 1;
  }
  const neighbour = direction < 0 ? first - 1 : last + 1;
  if (neighbour < 0 || neighbour >= doc.childCount) return null;
  return moveGroup(state, first, last, neighbour, direction > 0);
}
