import type { Node as ProseNode } from 'prosemirror-model';
import { Plugin, type EditorState, type Transaction } from 'prosemirror-state';
import { AddMarkStep, Mapping, RemoveMarkStep, ReplaceStep } from 'prosemirror-transform';
import { hasBlockId } from './schema';

function idsInUse(doc: ProseNode): Set<string> {
  const ids = new Set<string>();
  doc.descendants((node) => {
    if (typeof node.attrs.id === 'string') ids.add(node.attrs.id);
  });
  return ids;
}

// Where each id of the previous document sits after the change, when its block survived. A pasted or
// copied block that repeats such an id yields to it, so links and bookmarks keep pointing at the original.
function survivingHolders(before: ProseNode, after: ProseNode, mapping: Mapping): Map<string, number> {
  const holders = new Map<string, number>();
  before.descendants((node, pos) => {
    if (!hasBlockId(node) || typeof node.attrs.id !== 'string' || node.attrs.id === '') return;
    if (holders.has(node.attrs.id)) return;
    const mapped = mapping.mapResult(pos, 1);
    if (mapped.deletedAfter) return;
    const now = after.nodeAt(mapped.pos);
    if (now && hasBlockId(now) && now.attrs.id === node.attrs.id) holders.set(node.attrs.id, mapped.pos);
  });
  return holders;
}

/** Gives every block that carries an id a unique, non-empty one; returns null when all are already unique. */
export function assignBlockIds(
  doc: ProseNode,
  nextId: () => string,
  transaction: Transaction,
  holders: Map<string, number> = new Map(),
): Transaction | null {
  const inUse = idsInUse(doc);
  const met = new Set<string>();
  let changed = false;
  doc.descendants((node, pos) => {
    if (!hasBlockId(node)) return;
    const id = node.attrs.id;
    const holder = typeof id === 'string' ? holders.get(id) : undefined;
    if (typeof id === 'string' && id !== '' && !met.has(id) && (holder === undefined || holder === pos)) {
      met.add(id);
      return;
    }
    let candidate = nextId();
    while (met.has(candidate) || inUse.has(candidate)) candidate = nextId();
    met.add(candidate);
    transaction.setNodeAttribute(pos, 'id', candidate);
    changed = true;
  });
  return changed ? transaction : null;
}

// Documents whose block ids are known to be unique and non-empty.
const settled = new WeakSet<ProseNode>();

// True when a transaction only changed text, inline nodes and marks inside text blocks: no block came, went
// or changed its attributes, so the ids stay as they were.
function inlineOnly(tr: Transaction): boolean {
  return tr.steps.every((step, index) => {
    if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) return true;
    if (!(step instanceof ReplaceStep) || step.slice.openStart !== 0 || step.slice.openEnd !== 0) return false;
    let inline = true;
    step.slice.content.forEach((node) => {
      if (!node.isInline) inline = false;
    });
    if (!inline) return false;
    const doc = tr.docs[index];
    const $from = doc.resolve(step.from);
    return $from.parent.isTextblock && $from.sameParent(doc.resolve(step.to));
  });
}

/** The block identity rule: after each change, every block with an id attribute gets a unique non-empty id. */
export function blockIdentityPlugin(nextId: () => string): Plugin {
  return new Plugin({
    appendTransaction(transactions, oldState: EditorState, newState: EditorState) {
      if (!transactions.some((tr) => tr.docChanged)) return null;
      // Typing into a document already checked changes no block: it is not walked again.
      if (settled.has(oldState.doc) && transactions.every(inlineOnly)) {
        settled.add(newState.doc);
        return null;
      }
      const mapping = new Mapping();
      for (const tr of transactions) mapping.appendMapping(tr.mapping);
      const holders = survivingHolders(oldState.doc, newState.doc, mapping);
      const assigned = assignBlockIds(newState.doc, nextId, newState.tr, holders);
      settled.add(assigned === null ? newState.doc : assigned.doc);
      return assigned;
    },
  });
}
