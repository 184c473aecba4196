import type { Node as ProseNode, ResolvedPos } from 'prosemirror-model';
import { Plugin, type Transaction } from 'prosemirror-state';
import { proseSchema } from './schema';
import { safeProseHref } from './rules';

const leaf = '\ufffc';
const addressPattern = /https?:\/\/[^\s<>\ufffc]+/g;
const openers = '([{"\'';

// The text of each block met, as the document's text holds it: textblocks and leaf blocks are entries,
// joined with "\n"; a container's text joins its own entries. Nodes never change, so it is kept per node.
interface BlockText {
  readonly text: string;
  readonly entries: boolean;
}
const blockTexts = new WeakMap<ProseNode, BlockText>();

function blockText(block: ProseNode): BlockText {
  let kept = blockTexts.get(block);
  if (kept === undefined) {
    if (block.isTextblock) kept = { text: block.textBetween(0, block.content.size, undefined, leaf), entries: true };
    else if (block.isLeaf) kept = { text: leaf, entries: true };
    else {
      const parts: string[] = [];
      block.forEach((child) => {
        const inner = blockText(child);
        if (inner.entries) parts.push(inner.text);
      });
      kept = { text: parts.join('\n'), entries: parts.length > 0 };
    }
    blockTexts.set(block, kept);
  }
  return kept;
}

// The text of top-level blocks [from, to) with the separators around it that the whole text would hold,
// given whether blocks before and after it hold entries.
function middleText(doc: ProseNode, from: number, to: number, before: boolean, after: boolean): string {
  const parts: string[] = [];
  for (let index = from; index < to; index += 1) {
    const inner = blockText(doc.child(index));
    if (inner.entries) parts.push(inner.text);
  }
  const own = parts.length > 0;
  return `${before && own ? '\n' : ''}${parts.join('\n')}${(before || own) && after ? '\n' : ''}`;
}

function hasEntries(doc: ProseNode, from: number, to: number): boolean {
  for (let index = from; index < to; index += 1) if (blockText(doc.child(index)).entries) return true;
  return false;
}

/**
 * True when both documents have the same text (taken with "\n" between blocks and U+FFFC for each leaf).
 * The blocks both share at their start and end are the same nodes, so only the blocks between are read.
 */
export function sameDocumentText(a: ProseNode, b: ProseNode): boolean {
  if (a === b) return true;
  let start = 0;
  while (start < a.childCount && start < b.childCount && a.child(start) === b.child(start)) start += 1;
  let endA = a.childCount;
  let endB = b.childCount;
  while (endA > start && endB > start && a.child(endA - 1) === b.child(endB - 1)) {
    endA -= 1;
    endB -= 1;
  }
  const before = hasEntries(a, 0, start);
  const after = hasEntries(a, endA, a.childCount);
  return middleText(a, start, endA, before, after) === middleText(b, start, endB, before, after);
}

// Textblocks in which the rule found nothing to link, wherever the caret was: the same node always gives
// the same answer, so only blocks changed since (or the one whose trailing address waited) are read again.
const settled = new WeakSet<ProseNode>();

/** Cuts trailing punctuation and unbalanced closing parentheses from a found address. @internal */
export function trimAddress(address: string): string {
  let result = address.replace(/[.,!?;:]+$/, '');
  const count = (text: string, char: string) => text.split(char).length - 1;
  while (result.endsWith(')') && count(result, ')') > count(result, '(')) result = result.slice(0, -1);
  return result;
}

/**
 * Adds to `tr` a link for every address the rule links in the textblock at `pos` of `tr`'s document;
 * true when the block held an address that was linked or waits for the caret to leave. @internal
 */
export function linkAddresses(tr: Transaction, block: ProseNode, pos: number, caret: ResolvedPos): boolean {
  const { link, code } = proseSchema.marks;
  const start = pos + 1;
  const text = blockText(block).text;
  const caretHere = caret.parent === block && caret.start() === start;
  let found = false;
  for (const match of text.matchAll(addressPattern)) {
    const at = match.index;
    const end = at + match[0].length;
    if (end === text.length && caretHere) {
      found = true;
      continue;
    }
    if (at > 0 && !/\s/.test(text[at - 1]) && !openers.includes(text[at - 1])) continue;
    const href = trimAddress(match[0]);
    if (!safeProseHref(href)) continue;
    const from = start + at;
    const to = from + href.length;
    if (tr.before.rangeHasMark(from, to, link) || tr.before.rangeHasMark(from, to, code)) continue;
    tr.addMark(from, to, link.create({ href }));
    found = true;
  }
  return found;
}

/** The automatic link rule: web addresses typed into text become links once the writer has moved on. */
export function proseAutoLink(isComposing: () => boolean): Plugin {
  return new Plugin({
    appendTransaction(transactions, oldState, newState) {
      if (isComposing() || !transactions.some((tr) => tr.docChanged)) return null;
      if (sameDocumentText(oldState.doc, newState.doc)) return null;
      const tr = newState.tr;
      const caret = newState.selection.$from;
      newState.doc.descendants((block, pos) => {
        if (settled.has(block)) return false;
        if (!block.isTextblock) return true;
        if (block.type.spec.code) return false;
        if (!linkAddresses(tr, block, pos, caret)) settled.add(block);
        return false;
      });
      return tr.docChanged ? tr : null;
    },
  });
}
