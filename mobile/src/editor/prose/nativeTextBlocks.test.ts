import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { Fragment, type Node as ProseNode, Slice } from 'prosemirror-model';
import { EditorState, TextSelection, type Transaction } from 'prosemirror-state';
import { canJoin, canSplit, findWrapping, liftTarget } from 'prosemirror-transform';
import { madeBoundaries, normalizeNativeTextBlocks } from './nativeTextBlocks';
import { proseSchema } from './schema';
import { br, docOf, node, para } from './testing';

function shape(state: EditorState | { doc: EditorState['doc'] }): string[] {
  const blocks: string[] = [];
  state.doc.forEach((block) => {
    let text = '';
    block.forEach((child) => (text += child.isText ? child.text : '|'));
    blocks.push(`${block.type.name}:${text}`);
  });
  return blocks;
}

describe('normalizeNativeTextBlocks', () => {
  it('turns a platform split between two paragraphs into a line break and reports the caret', () => {
    const state = EditorState.create({ doc: docOf([para('p', 'abcdef')]) });
    const tr = state.tr.split(4);
    tr.setSelection(TextSelection.create(tr.doc, 6));
    expect(normalizeNativeTextBlocks(state.doc, tr, false)).toEqual({ enterPosition: 5 });
    expect(shape(tr)).toEqual(['paragraph:abc|def']);
    expect(tr.doc.child(0).attrs.id).toBe('p');
  });

  it('keeps the split of a repeated Enter at a line break and removes the break', () => {
    const state = EditorState.create({ doc: docOf([para('p', 'abc', br(), 'def')]) });
    const tr = state.tr.split(5);
    expect(normalizeNativeTextBlocks(state.doc, tr, true)).toEqual({});
    expect(shape(tr)).toEqual(['paragraph:abc', 'paragraph:def']);
  });

  it('joins several new splits, keeps old boundaries, and leaves code blocks and unchanged documents alone', () => {
    const state = EditorState.create({
      doc: docOf([para('a', 'one'), para('b', 'two three'), node('code_block', null, 'x')]),
    });
    const tr = state.tr.split(9).split(14).split(21);
    expect(normalizeNativeTextBlocks(state.doc, tr, true)).toEqual({});
    expect(shape(tr)).toEqual(['paragraph:one', 'paragraph:two| th|ree', 'code_block:', 'code_block:x']);
    const quiet = state.tr.setSelection(TextSelection.create(state.doc, 2));
    expect(normalizeNativeTextBlocks(state.doc, quiet, false)).toEqual({});
    expect(quiet.docChanged).toBe(false);
  });
});

// Every top-level boundary of both documents compared, as the rule was first written.
function fullScan(previous: ProseNode, transaction: Transaction): number[] {
  const plain = (block: ProseNode) => block.isTextblock && !block.type.spec.code;
  const boundaries = (doc: ProseNode, textOnly: boolean) => {
    const found: number[] = [];
    let pos = 0;
    doc.forEach((child, _offset, index) => {
      if (index > 0 && (!textOnly || (plain(doc.child(index - 1)) && plain(child)))) found.push(pos);
      pos += child.nodeSize;
    });
    return found;
  };
  const old = new Set(boundaries(previous, false).map((boundary) => transaction.mapping.mapResult(boundary))
    .filter((mapped) => !mapped.deleted).map((mapped) => mapped.pos));
  return transaction.docChanged ? boundaries(transaction.doc, true).filter((boundary) => !old.has(boundary)) : [];
}

describe('the boundaries a change made, looked for only where it touched the document', () => {
  const text = fc.stringMatching(/^[a-c ]{0,6}$/);
  const block = fc.oneof(
    text.map((value) => para(null, value)),
    text.map((value) => para(null, value, br(), 'x')),
    text.map((value) => node('heading', { level: 2 }, value)),
    text.map((value) => node('code_block', null, value)),
    text.map((value) => node('blockquote', null, para(null, value), para(null, 'q'))),
    text.map((value) => node('bullet_list', null, node('list_item', null, para(null, value)))),
    fc.constant(node('horizontal_rule', null)),
  );
  // Edits at random places, as the platform's input and pasting make them; those that do not fit are skipped.
  const edit = fc.record({
    kind: fc.constantFrom('type', 'split', 'split2', 'delete', 'paste', 'join', 'wrap', 'lift'),
    at: fc.nat(),
    length: fc.nat(40),
    blocks: fc.array(block, { minLength: 1, maxLength: 3 }),
  });

  function apply(tr: Transaction, { kind, at, length, blocks }: { kind: string; at: number; length: number; blocks: ProseNode[] }): void {
    const size = tr.doc.content.size;
    const pos = at % (size + 1);
    const $pos = tr.doc.resolve(pos);
    try {
      if (kind === 'type' && $pos.parent.inlineContent) tr.insertText('z', pos);
      else if (kind === 'split' && canSplit(tr.doc, pos)) tr.split(pos);
      else if (kind === 'split2' && canSplit(tr.doc, pos, 2)) tr.split(pos, 2);
      else if (kind === 'delete') tr.delete(pos, Math.min(size, pos + length));
      else if (kind === 'paste') tr.replace(pos, Math.min(size, pos + (length % 6)), new Slice(Fragment.from(blocks), 0, 0));
      else if (kind === 'join' && canJoin(tr.doc, pos)) tr.join(pos);
      else if (kind === 'wrap' || kind === 'lift') {
        const range = $pos.blockRange(tr.doc.resolve(Math.min(size, pos + length)));
        if (range === null) return;
        if (kind === 'lift') {
          const target = liftTarget(range);
          if (target !== null) tr.lift(range, target);
        } else {
          const wrapping = findWrapping(range, proseSchema.nodes.blockquote);
          if (wrapping !== null) tr.wrap(range, wrapping);
        }
      }
    } catch {
      // An edit that does not fit this document.
    }
  }

  it('are those the comparison of all boundaries of both documents finds', () => {
    let made = 0;
    fc.assert(
      fc.property(fc.array(block, { minLength: 1, maxLength: 12 }), fc.array(edit, { minLength: 1, maxLength: 3 }), (blocks, edits) => {
        const doc = docOf(blocks);
        const tr = EditorState.create({ doc }).tr;
        for (const one of edits) apply(tr, one);
        const expected = fullScan(doc, tr);
        made += expected.length;
        expect(madeBoundaries(doc, tr)).toEqual(expected);
      }),
      { numRuns: 2000 },
    );
    // The edits do make new boundaries.
    expect(made).toBeGreaterThan(100);
    // 2,000 edited documents, each also scanned whole: a second or two on an idle machine, many times that on a
    // busy machine with two cores.
  }, 30_000);
});
