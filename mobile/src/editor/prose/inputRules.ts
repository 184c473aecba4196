import type { NodeType } from 'prosemirror-model';
import { InputRule, inputRules } from 'prosemirror-inputrules';
import type { Plugin, Transaction } from 'prosemirror-state';
import { TextSelection } from 'prosemirror-state';
import { canSplit, findWrapping } from 'prosemirror-transform';
import { attrsFor } from './lists';
import { proseSchema } from './schema';

const { paragraph, heading, blockquote, bullet_list: bulletList, hard_break: hardBreak } = proseSchema.nodes;

// Turns the block holding `pos` into what `marker` asks for: a heading, a quote or a bullet list.
function applyMarker(tr: Transaction, pos: number, marker: string): boolean {
  if (marker.startsWith('#')) {
    tr.setBlockType(pos, pos, heading, (node) => attrsFor(heading, node.attrs, { level: marker.length }));
    return true;
  }
  const $pos = tr.doc.resolve(pos);
  const range = $pos.blockRange();
  const wrapping = range && findWrapping(range, marker === '>' ? blockquote : bulletList);
  if (!range || !wrapping) return false;
  tr.wrap(range, wrapping);
  return true;
}

/** The soft-line rule: a block marker typed right after a line break starts a new block of that kind. */
export const softLineRule = new InputRule(/\ufffc(#{1,6}|>|[-*+])\s$/, (state, match, start, end) => {
  const $start = state.doc.resolve(start);
  if (state.doc.nodeAt(start)?.type !== hardBreak || $start.depth !== 1 || $start.parent.type !== paragraph) return null;
  const tr = state.tr.delete(start, end);
  if (!canSplit(tr.doc, start, 1, [{ type: paragraph }])) return null;
  tr.split(start, 1, [{ type: paragraph }]);
  tr.setSelection(TextSelection.create(tr.doc, start + 2));
  if (!applyMarker(tr, start + 2, match[1])) return null;
  return tr.scrollIntoView();
});

function startRule(pattern: RegExp, marker: (match: RegExpMatchArray) => string, types: NodeType[]): InputRule {
  return new InputRule(pattern, (state, match, start, end) => {
    const $start = state.doc.resolve(start);
    if (!types.includes($start.parent.type)) return null;
    const tr = state.tr.delete(start, end);
    return applyMarker(tr, start, marker(match)) ? tr : null;
  });
}

/** The editor's input rules: the soft-line rule, then quote, bullet list and heading markers at a block's start. */
export function proseInputRules(): Plugin {
  return inputRules({
    rules: [
      softLineRule,
      startRule(/^>\s$/, () => '>', [paragraph, heading]),
      startRule(/^([-*+])\s$/, (match) => match[1], [paragraph, heading]),
      startRule(/^(#{1,6})\s$/, (match) => match[1], [paragraph, heading]),
    ],
  });
}
