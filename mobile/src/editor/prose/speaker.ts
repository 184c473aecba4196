import type { EditorState, Transaction } from 'prosemirror-state';
import { closeHistory } from 'prosemirror-history';
import { proseSchema } from './schema';

const leaf = '\ufffc';
const writtenMention = /^(?:\(:[^\s():\ufffc]+\)|:[^\s():\ufffc]+)(?=[ \t]|$)/;

/**
 * Makes `alias` the speaker of the caret's line: mentions at the line's start (nodes or written as
 * "(:name)" or ":name") are replaced by one mention and a space. Null where a speaker cannot go.
 */
export function speakerTransaction(state: EditorState, alias: string): Transaction | null {
  const $from = state.selection.$from;
  const block = $from.parent;
  if (!block.isTextblock || block.type.spec.code) return null;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.spec.tableRole === 'table') return null;
  }
  let lineStart = 0;
  let lineEnd = block.content.size;
  block.forEach((child, offset) => {
    if (child.type !== proseSchema.nodes.hard_break) return;
    if (offset < $from.parentOffset) lineStart = offset + 1;
    else if (offset < lineEnd) lineEnd = offset;
  });
  const contentStart = $from.start();
  const text = block.textBetween(lineStart, lineEnd, undefined, leaf);
  const skipBlanks = (at: number) => {
    while (text[at] === ' ' || text[at] === '\t') at++;
    return at;
  };
  const from = skipBlanks(0);
  let to = from;
  for (;;) {
    if (text[to] === leaf && state.doc.nodeAt(contentStart + lineStart + to)?.type === proseSchema.nodes.character) {
      to = skipBlanks(to + 1);
      continue;
    }
    const written = writtenMention.exec(text.slice(to));
    if (!written) break;
    to = skipBlanks(to + written[0].length);
  }
  const mention = proseSchema.nodes.character.create({ alias });
  const tr = state.tr.replaceWith(contentStart + lineStart + from, contentStart + lineStart + to, [
    mention,
    proseSchema.text(' '),
  ]);
  return closeHistory(tr);
}
