import { describe, expect, it } from 'vitest';
import { EditorState, TextSelection } from 'prosemirror-state';
import { normalizeNativeTextBlocks } from './nativeTextBlocks';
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
