import type { Node as ProseNode } from 'prosemirror-model';
import type { Transaction } from 'prosemirror-state';
import { proseSchema } from './schema';

function isPlainTextblock(node: ProseNode): boolean {
  return node.isTextblock && !node.type.spec.code;
}

// The top-level block boundaries from `from` to `to` (those between two plain text blocks when `textOnly`).
function topLevelBoundaries(doc: ProseNode, textOnly: boolean, from = 0, to = doc.content.size): number[] {
  const boundaries: number[] = [];
  let pos = 0;
  for (let i = 0; i < doc.childCount && pos <= to; i++) {
    const child = doc.child(i);
    if (i > 0 && pos >= from && (!textOnly || (isPlainTextblock(doc.child(i - 1)) && isPlainTextblock(child)))) {
      boundaries.push(pos);
    }
    pos += child.nodeSize;
  }
  return boundaries;
}

// From the start of the top-level block before the first one reaching `from` to the end of the block after
// the last one starting at or before `to`.
function widened(doc: ProseNode, from: number, to: number): { from: number; to: number } {
  let start = 0;
  let end = doc.content.size;
  let reached = false;
  let previous = 0;
  let pos = 0;
  for (let i = 0; i < doc.childCount; i++) {
    const next = pos + doc.child(i).nodeSize;
    if (!reached && next >= from) {
      start = i > 0 ? previous : 0;
      reached = true;
    }
    if (pos > to) {
      end = next;
      break;
    }
    previous = pos;
    pos = next;
  }
  return { from: Math.min(start, from), to: Math.max(end, to) };
}

// The part of the changed document that the transaction's steps touched, in its positions; null when a step
// has no range (the whole document is looked at then).
function touched(transaction: Transaction): { from: number; to: number } | null {
  let from = Number.MAX_SAFE_INTEGER;
  let to = -1;
  for (let i = 0; i < transaction.steps.length; i++) {
    const step = transaction.steps[i] as unknown as { from?: unknown; to?: unknown };
    if (typeof step.from !== 'number' || typeof step.to !== 'number') return null;
    const later = transaction.mapping.slice(i);
    from = Math.min(from, later.map(step.from, -1));
    to = Math.max(to, later.map(step.to, 1));
  }
  return to < 0 ? null : { from, to };
}

/**
 * The top-level boundaries between two plain text blocks that `transaction` made in `previousDocument`: those
 * no boundary of before maps to. Only where its steps touched the document is looked at.
 */
export function madeBoundaries(previousDocument: ProseNode, transaction: Transaction): number[] {
  if (!transaction.docChanged) return [];
  const range = touched(transaction);
  const window = range === null ? { from: 0, to: transaction.doc.content.size } : widened(transaction.doc, range.from, range.to);
  const inverse = transaction.mapping.invert();
  const oldWindow = range === null
    ? { from: 0, to: previousDocument.content.size }
    : widened(previousDocument, inverse.map(window.from, -1), inverse.map(window.to, 1));
  const old = new Set<number>();
  for (const boundary of topLevelBoundaries(previousDocument, false, oldWindow.from, oldWindow.to)) {
    const mapped = transaction.mapping.mapResult(boundary);
    if (!mapped.deleted) old.add(mapped.pos);
  }
  return topLevelBoundaries(transaction.doc, true, window.from, window.to).filter((boundary) => !old.has(boundary));
}

/** What `normalizeNativeTextBlocks` reports: the caret after a line break it made from a single split. */
export interface NativeTextBlocksResult {
  enterPosition?: number;
}

/**
 * Turns top-level paragraph splits that the platform's own input made into line breaks, keeping the split
 * only for a repeated Enter at a line break (`enterIntent`). Adds its steps to `transaction`.
 */
export function normalizeNativeTextBlocks(
  previousDocument: ProseNode,
  transaction: Transaction,
  enterIntent: boolean,
): NativeTextBlocksResult {
  const fresh = madeBoundaries(previousDocument, transaction);
  if (fresh.length === 0) return {};
  if (enterIntent && fresh.length === 1) {
    const first = transaction.doc.resolve(fresh[0] - 1).parent;
    if (first.lastChild?.type === proseSchema.nodes.hard_break) {
      transaction.delete(fresh[0] - 2, fresh[0] - 1);
      return {};
    }
  }
  for (const boundary of [...fresh].reverse()) {
    transaction.join(boundary);
    transaction.insert(boundary - 1, proseSchema.nodes.hard_break.create());
  }
  const selection = transaction.selection;
  if (fresh.length === 1 && selection.empty && selection.$from.nodeBefore?.type === proseSchema.nodes.hard_break) {
    return { enterPosition: selection.from };
  }
  return {};
}
