import type { EditorState, Transaction } from 'prosemirror-state';
import { TextSelection } from 'prosemirror-state';
import { blockAction, selectBlockContent, topBlockById } from './blocks';
import { attachmentAt } from './documentQueries';
import { isProseBlockColor, type ProseAnnotations } from './rules';
import { proseSchema } from './schema';

// Transactions of the engine's document edits; each answers null when the edit does not apply.

const nodes = proseSchema.nodes;

function annotationsOf(state: EditorState): ProseAnnotations {
  return { ...(state.doc.attrs.annotations as ProseAnnotations) };
}

/** Adds annotation `id` with `text` and its reference, numbered by the map's new size, at the selection's end. */
export function addAnnotationTransaction(state: EditorState, id: string, text: string): Transaction {
  const annotations = { ...annotationsOf(state), [id]: text };
  const label = String(Object.keys(annotations).length);
  return state.tr
    .setDocAttribute('annotations', annotations)
    .insert(state.selection.to, nodes.annotation.create({ id, label }));
}

/** Removes annotation `id` from the map and deletes every reference to it. */
export function removeAnnotationTransaction(state: EditorState, id: string): Transaction | null {
  const annotations = annotationsOf(state);
  const known = Object.prototype.hasOwnProperty.call(annotations, id);
  delete annotations[id];
  const references: number[] = [];
  state.doc.descendants((node, pos) => {
    if (node.type === nodes.annotation && node.attrs.id === id) references.push(pos);
  });
  if (!known && references.length === 0) return null;
  const tr = state.tr;
  for (const pos of references.reverse()) tr.delete(pos, pos + 1);
  return tr.setDocAttribute('annotations', annotations);
}

/** Sets the text of annotation `id`. */
export function setAnnotationTransaction(state: EditorState, id: string, text: string): Transaction {
  return state.tr.setDocAttribute('annotations', { ...annotationsOf(state), [id]: text });
}

/** Changes attributes of the image at the selection's start. */
export function imageAttrsTransaction(state: EditorState, attrs: Record<string, unknown>): Transaction | null {
  const pos = state.selection.from;
  const image = state.doc.nodeAt(pos);
  if (image?.type !== nodes.image) return null;
  return state.tr.setNodeMarkup(pos, undefined, { ...image.attrs, ...attrs });
}

/** A block menu action on the top-level block `blockId`. */
export function blockMenuTransaction(state: EditorState, blockId: string, action: string, value: string): Transaction | null {
  const block = topBlockById(state.doc, blockId);
  if (!block) return null;
  const tr = state.tr;
  const attrs = block.node.attrs;
  switch (action) {
    case 'color':
      return isProseBlockColor(value) ? tr.setNodeMarkup(block.pos, undefined, { ...attrs, color: value }) : null;
    case 'bookmark':
      return tr.setNodeMarkup(block.pos, undefined, { ...attrs, bookmarked: !attrs.bookmarked });
    case 'caption': {
      let image: number | null = null;
      block.node.descendants((node, pos) => {
        if (image === null && node.type === nodes.image) image = block.pos + 1 + pos;
        return image === null;
      });
      return image === null ? null : tr.setNodeAttribute(image, 'title', value === '' ? null : value);
    }
    case 'select':
      selectBlockContent(tr, block);
      return tr;
    default:
      blockAction(tr, block, action === 'delete' ? 'delete' : action === 'duplicate' ? 'duplicate' : 'add');
      return tr;
  }
}

/** Replaces the selection by an attachment placeholder, with an empty paragraph after it when no text block follows. */
export function attachTransaction(state: EditorState, id: string, taskId: string): Transaction | null {
  if (attachmentAt(state.doc, id)) return null;
  const tr = state.tr.replaceRangeWith(state.selection.from, state.selection.to, nodes.attachment.create({ id, taskId }));
  const placed = attachmentAt(tr.doc, id);
  if (!placed) return null;
  const after = placed.position + placed.node.nodeSize;
  if (!tr.doc.resolve(after).nodeAfter?.isTextblock) {
    tr.insert(after, nodes.paragraph.create());
    tr.setSelection(TextSelection.create(tr.doc, after + 1));
  }
  return tr.scrollIntoView();
}
