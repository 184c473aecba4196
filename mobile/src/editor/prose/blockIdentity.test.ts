import { describe, expect, it } from 'vitest';
import { Fragment, Slice } from 'prosemirror-model';
import { EditorState, TextSelection } from 'prosemirror-state';
import { blockIdentityPlugin } from './blockIdentity';
import { docOf, node, para } from './testing';

function stateOf(blocks: Parameters<typeof docOf>[0]) {
  let counter = 0;
  return EditorState.create({ doc: docOf(blocks), plugins: [blockIdentityPlugin(() => `e-${++counter}`)] });
}

function ids(state: EditorState): unknown[] {
  const result: unknown[] = [];
  state.doc.descendants((child) => {
    if (child.isBlock && 'id' in child.attrs) result.push(child.attrs.id);
  });
  return result;
}

describe('blockIdentityPlugin', () => {
  it('keeps the first of two equal ids, renews empty and missing ones, and skips ids in use', () => {
    const state = stateOf([
      para('a', 'one'),
      para('e-1', 'two'),
      para('a', 'three'),
      para('', 'four'),
      node('bullet_list', { id: null }, node('list_item', { id: 'e-2' }, para('e-3', 'item'))),
      node('attachment', { id: 'att', taskId: 't' }),
    ]);
    const next = state.apply(state.tr.insertText('!', 2));
    expect(ids(next)).toEqual(['a', 'e-1', 'e-4', 'e-5', 'e-6', 'e-2', 'e-3', 'att']);
  });

  it('does nothing when the document did not change', () => {
    const state = stateOf([para('a'), para('a')]);
    expect(ids(state.apply(state.tr.setSelection(TextSelection.create(state.doc, 3))))).toEqual(['a', 'a']);
  });

  it('gives pasted blocks new ids when the original block survives, even when pasted before it', () => {
    const state = stateOf([para('first', 'x'), para('orig', 'keep')]);
    const copy = state.doc.child(1);
    const pasted = state.apply(state.tr.replace(0, 0, new Slice(Fragment.from(copy), 0, 0)));
    expect(pasted.doc.child(0).attrs.id).not.toBe('orig');
    expect(pasted.doc.child(2).attrs.id).toBe('orig');
    expect(pasted.doc.child(2).textContent).toBe('keep');
  });

  it('lets a block that replaced the original keep the id', () => {
    const state = stateOf([para('orig', 'old'), para('b', 'x')]);
    const replaced = state.apply(state.tr.replaceWith(0, state.doc.child(0).nodeSize, para('orig', 'new')));
    expect(ids(replaced)).toEqual(['orig', 'b']);
  });

  it('keeps checking after typing: a split after typed text gives the new paragraph its own id', () => {
    let state = stateOf([para('a', 'one'), para('a', 'two')]);
    state = state.apply(state.tr.insertText('!', 2));
    expect(ids(state)).toEqual(['a', 'e-1']);
    state = state.apply(state.tr.insertText('?', 3));
    state = state.apply(state.tr.addMark(1, 3, state.schema.marks.strong.create()));
    expect(ids(state)).toEqual(['a', 'e-1']);
    state = state.apply(state.tr.split(3));
    expect(ids(state)).toEqual(['a', 'e-2', 'e-1']);
  });
});
