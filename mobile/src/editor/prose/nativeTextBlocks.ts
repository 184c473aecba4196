import type { Node as ProseNode } from 'prosemirror-model';
import type { Transaction } from 'prosemirror-state';
import { proseSchema } from './schema';

function isPlainTextblock(node: ProseNode): boolean {
  return node.isTextblock && !node.type.spec.code;
}

function topLevelBoundaries(doc: ProseNode, textOnly: boolean): number[] {
  const boundaries: number[] = [];
  let pos = 0;
  for (let i = 0; i < doc.childCount; i++) {
    const child = doc.child(i);
    if (i > 0 && (!textOnly || (isPlainTextblock(doc.child(i - 1)) && isPlainTextblock(child)))) {
      boundaries.push(pos);
    }
    pos += child.nodeSize;
  }
  return boundaries;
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
  if (!transaction.docChanged) return {};
  const current = topLevelBoundaries(transaction.doc, true);
  const old = new Set<number>();
  for (const boundary of topLevelBoundaries(previousDocument, false)) {
    const mapped = transaction.mapping.mapResult(boundary);
    if (!mapped.deleted) old.add(mapped.pos);
  }
  const fresh = current.filter((boundary) => !old.has(boundary));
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
