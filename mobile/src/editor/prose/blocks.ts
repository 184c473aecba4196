import type { Node as ProseNode } from 'prosemirror-model';
import { Selection, TextSelection, type Transaction } from 'prosemirror-state';
import { proseSchema } from './schema';

/** A top-level block with its position and index in the document. */
export interface TopBlock {
  node: ProseNode;
  pos: number;
  index: number;
}

/** The top-level block holding `pos` (the last block when `pos` is the document's end). */
export function topBlockAt(doc: ProseNode, pos: number): TopBlock {
  const $pos = doc.resolve(pos);
  const index = $pos.depth > 0 ? $pos.index(0) : Math.min($pos.index(0), doc.childCount - 1);
  return topBlockAtIndex(doc, index);
}

/** The top-level block at `index`. */
export function topBlockAtIndex(doc: ProseNode, index: number): TopBlock {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return { node: doc.child(index), pos, index };
}

/** The first top-level block whose id is `id`, or null. */
export function topBlockById(doc: ProseNode, id: string): TopBlock | null {
  let found: TopBlock | null = null;
  doc.forEach((node, pos, index) => {
    if (!found && node.attrs.id === id) found = { node, pos, index };
  });
  return found;
}

function caretNear(tr: Transaction, pos: number): void {
  const clamped = Math.max(0, Math.min(pos, tr.doc.content.size));
  tr.setSelection(Selection.near(tr.doc.resolve(clamped)));
}

/** Inserts `node` after `block` and puts the caret just inside it. */
export function insertAfterBlock(tr: Transaction, block: TopBlock, node: ProseNode): void {
  const end = block.pos + block.node.nodeSize;
  tr.insert(end, node);
  caretNear(tr, end + 1);
}

/** Deletes `block`, leaving an empty paragraph when it was the only one, and puts the caret where it began. */
export function deleteBlock(tr: Transaction, block: TopBlock): void {
  const end = block.pos + block.node.nodeSize;
  if (tr.doc.childCount === 1) tr.replaceWith(block.pos, end, proseSchema.nodes.paragraph.create());
  else tr.delete(block.pos, end);
  caretNear(tr, block.pos);
}

/** Runs the block action "addBlock", "duplicateBlock" or "deleteBlock" on `block`. */
export function blockAction(tr: Transaction, block: TopBlock, action: 'add' | 'duplicate' | 'delete'): void {
  if (action === 'delete') deleteBlock(tr, block);
  else insertAfterBlock(tr, block, action === 'duplicate' ? block.node : proseSchema.nodes.paragraph.create());
  tr.scrollIntoView();
}

/** A text selection of `block`'s inner content, when it has any text position. */
export function selectBlockContent(tr: Transaction, block: TopBlock): void {
  const from = Selection.findFrom(tr.doc.resolve(block.pos + 1), 1, true);
  const to = Selection.findFrom(tr.doc.resolve(block.pos + block.node.nodeSize - 1), -1, true);
  if (from && to && from.from <= to.to) tr.setSelection(TextSelection.create(tr.doc, from.from, to.to));
}
