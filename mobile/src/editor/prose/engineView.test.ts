// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { TextSelection } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { ProseEngine } from './engine';
import { br, docOf, node, para } from './testing';

const identity = { documentId: 'doc-1', surfaceId: 'body', sessionEpoch: '9-z' };
let view: EditorView | null = null;

afterEach(() => {
  view?.destroy();
  view = null;
});

// An engine shown in a view the way the editor surface wires them: the view dispatches into the engine.
function mounted(blocks: ProseNode[], caret: number): { engine: ProseEngine; view: EditorView } {
  const engine = new ProseEngine(identity, docOf(blocks));
  engine.dispatch(engine.state.tr.setSelection(TextSelection.create(engine.state.doc, caret)));
  const place = document.createElement('div');
  document.body.append(place);
  const shown = new EditorView(place, { state: engine.state, dispatchTransaction: (tr) => engine.dispatch(tr) });
  engine.subscribe(() => shown.updateState(engine.state));
  view = shown;
  return { engine, view: shown };
}

function type(target: EditorView, text: string): boolean {
  const { from, to } = target.state.selection;
  return Boolean(target.someProp('handleTextInput', (f) => f(target, from, to, text, () => target.state.tr.insertText(text, from, to))));
}

function key(target: EditorView, init: Partial<KeyboardEvent>): boolean {
  const event = { key: '', repeat: false, isTrusted: true, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, keyCode: 0, ...init };
  return Boolean(target.someProp('handleKeyDown', (f) => f(target, event as KeyboardEvent)));
}

function shape(engine: ProseEngine): string[] {
  const result: string[] = [];
  engine.state.doc.forEach((block) => {
    const inner = block.isTextblock ? block : block.firstChild?.isTextblock ? block.firstChild : block.firstChild?.firstChild;
    let text = '';
    inner?.forEach((child) => (text += child.isText ? child.text : '|'));
    result.push(`${block.type.name}${block.type.name === 'heading' ? block.attrs.level : ''}:${text}`);
  });
  return result;
}

const mod = /Mac|iP(hone|[oa]d)/.test(navigator.platform) ? { metaKey: true } : { ctrlKey: true };

describe('ProseEngine in a view: input rules', () => {
  it.each<[string, string[]]>([
    ['##', ['paragraph:abc', 'heading2:def']],
    ['>', ['paragraph:abc', 'blockquote:def']],
    ['*', ['paragraph:abc', 'bullet_list:def']],
  ])('a line break followed by %s and a space starts a new block', (marker, expected) => {
    const { engine, view } = mounted([para('p', 'abc', br(), `${marker}def`)], 5 + marker.length);
    expect(type(view, ' ')).toBe(true);
    expect(shape(engine)).toEqual(expected);
    expect(engine.state.doc.child(0).attrs.id).toBe('p');
    expect(engine.state.selection.$from.parent.textContent).toBe('def');
  });

  it('leaves a line break inside a quote to normal typing', () => {
    const { engine, view } = mounted([node('blockquote', null, para('p', 'abc', br(), '#'))], 7);
    expect(type(view, ' ')).toBe(false);
    expect(engine.summary.revision).toBe(1);
  });

  it.each<[string, string]>([
    ['###', 'heading3:'],
    ['>', 'blockquote:'],
    ['-', 'bullet_list:'],
  ])('%s and a space at a block start changes the block', (marker, expected) => {
    const { engine, view } = mounted([node('paragraph', { id: 'p', color: 'red' }, marker)], 1 + marker.length);
    expect(type(view, ' ')).toBe(true);
    expect(shape(engine)).toEqual([expected]);
  });

  it('keeps the decoration of a paragraph that becomes a heading', () => {
    const { engine, view } = mounted([node('paragraph', { id: 'p', color: 'red' }, '#')], 2);
    type(view, ' ');
    expect(engine.state.doc.child(0).attrs).toMatchObject({ level: 1, id: 'p', color: 'red' });
  });
});

describe('ProseEngine in a view: keys', () => {
  it('runs the Enter rule for the writer, ignores a held key and an Enter the page made itself', () => {
    const { engine, view } = mounted([para('p', 'abcdef')], 4);
    expect(key(view, { key: 'Enter', isTrusted: false })).toBe(false);
    expect(key(view, { key: 'Enter', repeat: true })).toBe(true);
    expect(shape(engine)).toEqual(['paragraph:abcdef']);
    expect(key(view, { key: 'Enter' })).toBe(true);
    expect(key(view, { key: 'Enter' })).toBe(true);
    expect(shape(engine)).toEqual(['paragraph:abc', 'paragraph:def']);
  });

  it('splits list items with Enter and nests them with Tab', () => {
    const item = (text: string) => node('list_item', null, para(null, text));
    const { engine, view } = mounted([node('bullet_list', null, item('one'), item('two'))], 13);
    expect(key(view, { key: 'Enter' })).toBe(true);
    expect(engine.state.doc.child(0).childCount).toBe(3);
    expect(key(view, { key: 'Tab' })).toBe(true);
    expect(engine.state.doc.child(0).childCount).toBe(2);
    expect(key(view, { key: 'Tab', shiftKey: true })).toBe(true);
    expect(engine.state.doc.child(0).childCount).toBe(3);
  });

  it('leaves a code block with Mod-Enter', () => {
    const { engine, view } = mounted([node('code_block', { id: 'c' }, 'x = 1')], 6);
    expect(key(view, { key: 'Enter', ...mod })).toBe(true);
    expect(shape(engine)).toEqual(['code_block:x = 1', 'paragraph:']);
    expect(engine.state.selection.$from.parent.type.name).toBe('paragraph');
  });

  it('handles line breaks, bold, image crossing, select all and undo', () => {
    const { engine, view } = mounted([para('p', 'ab', node('image', { src: 'attachment:x' }), 'cd')], 3);
    expect(key(view, { key: 'ArrowRight', keyCode: 39 })).toBe(true);
    expect(engine.state.selection.from).toBe(4);
    expect(key(view, { key: 'ArrowRight', keyCode: 39 })).toBe(false);
    expect(key(view, { key: 'Enter', shiftKey: true })).toBe(true);
    expect(shape(engine)).toEqual(['paragraph:ab||cd']);
    expect(key(view, { key: 'a', keyCode: 65, ...mod })).toBe(true);
    expect([engine.state.selection.from, engine.state.selection.to]).toEqual([1, 7]);
    expect(key(view, { key: 'b', keyCode: 66, ...mod })).toBe(true);
    expect(engine.state.doc.child(0).child(0).marks.map((mark) => mark.type.name)).toEqual(['strong']);
    expect(key(view, { key: 'z', keyCode: 90, ...mod })).toBe(true);
    expect(engine.state.doc.child(0).child(0).marks).toEqual([]);
  });
});
