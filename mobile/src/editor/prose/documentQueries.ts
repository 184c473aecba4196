import type { Node as ProseNode } from 'prosemirror-model';
import type { Selection } from 'prosemirror-state';
import { proseSchema } from './schema';

/** A top-level block that a link can point at. */
export interface ProseLinkTarget {
  id: string;
  label: string;
}

/** A heading or bookmarked block as the outline lists it. */
export interface ProseOutlineEntry {
  id: string;
  position: number;
  label: string;
  level: number;
  bookmarked: boolean;
}

/** An attachment placeholder and its position. */
export interface ProseAttachmentAt {
  node: ProseNode;
  position: number;
}

/**
 * The link of the inline node after the selection's start (before it at a block's end) and, for an
 * empty selection, the range of the adjacent nodes carrying the same link; null when there is no link.
 */
export function linkAt(selection: Selection): { href: string; from: number; to: number } | null {
  const { $from, empty } = selection;
  const parent = $from.parent;
  const atEnd = $from.parentOffset === parent.content.size;
  const index = atEnd ? ($from.textOffset > 0 ? $from.index() : $from.index() - 1) : $from.index();
  if (index < 0 || index >= parent.childCount) return null;
  const link = proseSchema.marks.link.isInSet(parent.child(index).marks);
  if (!link) return null;
  if (!empty) return { href: link.attrs.href, from: selection.from, to: selection.to };
  let low = index;
  let high = index;
  while (low > 0 && link.isInSet(parent.child(low - 1).marks)) low--;
  while (high < parent.childCount - 1 && link.isInSet(parent.child(high + 1).marks)) high++;
  let from = $from.start();
  for (let i = 0; i < low; i++) from += parent.child(i).nodeSize;
  let to = from;
  for (let i = low; i <= high; i++) to += parent.child(i).nodeSize;
  return { href: link.attrs.href, from, to };
}

/** Every top-level block with an id, in order, labelled with the first 100 code units of its text. */
export function linkTargets(doc: ProseNode): ProseLinkTarget[] {
  const targets: ProseLinkTarget[] = [];
  doc.forEach((node) => {
    if (typeof node.attrs.id === 'string' && node.attrs.id !== '') {
      targets.push({ id: node.attrs.id, label: node.textContent.slice(0, 100) });
    }
  });
  return targets;
}

/** Headings and bookmarked blocks with ids, at any depth, in document order. */
export function outline(doc: ProseNode): ProseOutlineEntry[] {
  const entries: ProseOutlineEntry[] = [];
  doc.descendants((node, position) => {
    const { id, bookmarked } = node.attrs;
    const heading = node.type === proseSchema.nodes.heading;
    if (!node.isBlock || typeof id !== 'string' || id === '' || (!heading && bookmarked !== true)) return true;
    const label = node.textContent || id;
    entries.push({ id, position, label, level: heading ? node.attrs.level : 0, bookmarked: bookmarked === true });
    return true;
  });
  return entries;
}

/** Position of the block with `id` (the last one when several share it), or null. */
export function blockPosition(doc: ProseNode, id: string): number | null {
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (node.isBlock && node.attrs.id === id) found = pos;
  });
  return found;
}

/** The last attachment placeholder with `id`, or null. */
export function attachmentAt(doc: ProseNode, id: string): ProseAttachmentAt | null {
  let found: ProseAttachmentAt | null = null;
  doc.descendants((node, position) => {
    if (node.type === proseSchema.nodes.attachment && node.attrs.id === id) found = { node, position };
  });
  return found;
}
