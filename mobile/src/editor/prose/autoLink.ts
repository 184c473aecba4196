import type { Node as ProseNode } from 'prosemirror-model';
import { Plugin } from 'prosemirror-state';
import { proseSchema } from './schema';
import { safeProseHref } from './rules';

const leaf = '\ufffc';
const addressPattern = /https?:\/\/[^\s<>\ufffc]+/g;
const openers = '([{"\'';

// The text of each document met: the next change compares its new document with this one again.
const texts = new WeakMap<ProseNode, string>();

function documentText(doc: ProseNode): string {
  let text = texts.get(doc);
  if (text === undefined) {
    text = doc.textBetween(0, doc.content.size, '\n', leaf);
    texts.set(doc, text);
  }
  return text;
}

/** Cuts trailing punctuation and unbalanced closing parentheses from a found address. @internal */
export function trimAddress(address: string): string {
  let result = address.replace(/[.,!?;:]+$/, '');
  const count = (text: string, char: string) => text.split(char).length - 1;
  while (result.endsWith(')') && count(result, ')') > count(result, '(')) result = result.slice(0, -1);
  return result;
}

/** The automatic link rule: web addresses typed into text become links once the writer has moved on. */
export function proseAutoLink(isComposing: () => boolean): Plugin {
  const { link, code } = proseSchema.marks;
  return new Plugin({
    appendTransaction(transactions, oldState, newState) {
      if (isComposing() || !transactions.some((tr) => tr.docChanged)) return null;
      if (documentText(oldState.doc) === documentText(newState.doc)) return null;
      const tr = newState.tr;
      const caret = newState.selection.$from;
      newState.doc.descendants((block, pos) => {
        if (!block.isTextblock) return true;
        if (block.type.spec.code) return false;
        const start = pos + 1;
        const text = block.textBetween(0, block.content.size, undefined, leaf);
        const caretHere = caret.parent === block && caret.start() === start;
        for (const match of text.matchAll(addressPattern)) {
          const at = match.index;
          const end = at + match[0].length;
          if (end === text.length && caretHere) continue;
          if (at > 0 && !/\s/.test(text[at - 1]) && !openers.includes(text[at - 1])) continue;
          const href = trimAddress(match[0]);
          if (!safeProseHref(href)) continue;
          const from = start + at;
          const to = from + href.length;
          if (newState.doc.rangeHasMark(from, to, link) || newState.doc.rangeHasMark(from, to, code)) continue;
          tr.addMark(from, to, link.create({ href }));
        }
        return false;
      });
      return tr.docChanged ? tr : null;
    },
  });
}
