import { describe, expect, it } from 'vitest';
import { EditorState, TextSelection } from 'prosemirror-state';
import { proseAutoLink, trimAddress } from './autoLink';
import { docOf, marked, node, para } from './testing';

function links(state: EditorState): string[] {
  const found: string[] = [];
  state.doc.descendants((child) => {
    const link = child.marks.find((mark) => mark.type.name === 'link');
    if (child.isText && link) found.push(`${child.text}=>${link.attrs.href}`);
  });
  return found;
}

// A document of `texts` (and extra blocks) with the caret at the end of the last paragraph.
function typed(blocks: Parameters<typeof docOf>[0], composing = false) {
  const doc = docOf(blocks);
  const plugins = [proseAutoLink(() => composing)];
  return EditorState.create({ doc, plugins, selection: TextSelection.atEnd(doc) });
}

describe('proseAutoLink', () => {
  it.each<[string, string, string[]]>([
    ['a full stop and an unbalanced parenthesis', '(see https://a.example/x).', ['https://a.example/x=>https://a.example/x']],
    ['balanced parentheses', 'https://w.example/a_(b) next', ['https://w.example/a_(b)=>https://w.example/a_(b)']],
    ['an address glued to a letter', 'xhttps://a.example ok', []],
    ['an address after a quote', '"http://q.example" ok', ['http://q.example"=>http://q.example"']],
    ['two addresses', 'https://a.example and https://b.example!', ['https://a.example=>https://a.example', 'https://b.example=>https://b.example']],
  ])('links %s', (_case, text, expected) => {
    const state = typed([para('p', text), para('q')]);
    expect(links(state.apply(state.tr.insertText('x')))).toEqual(expected);
  });

  it('waits while the writer is still typing the address at the end of the caret block', () => {
    const state = typed([para('p', 'go https://a.example')]);
    const still = state.apply(state.tr.insertText('/b'));
    expect(links(still)).toEqual([]);
    const moved = still.apply(still.tr.insertText(' '));
    expect(links(moved)).toEqual(['https://a.example/b=>https://a.example/b']);
  });

  it('links an address left at the end of another block once the text changes', () => {
    const state = typed([para('p', 'https://a.example'), para('q', 'x')]);
    expect(links(state.apply(state.tr.insertText('y')))).toEqual(['https://a.example=>https://a.example']);
  });

  it('leaves code, existing links and composition alone', () => {
    const blocks = [
      para('p', marked('https://c.example', ['code']), ' and ', marked('https://l.example', ['link', { href: '#x' }]), ' '),
      node('code_block', null, 'https://block.example '),
      para('q'),
    ];
    const state = typed(blocks);
    expect(links(state.apply(state.tr.insertText('x')))).toEqual(['https://l.example=>#x']);
    const composing = typed([para('p', 'https://a.example '), para('q')], true);
    expect(links(composing.apply(composing.tr.insertText('x')))).toEqual([]);
  });

  it.each([
    ['https://a.example/x.,!?;:', 'https://a.example/x'],
    ['https://a.example/x))', 'https://a.example/x'],
    ['https://a.example/(x))', 'https://a.example/(x)'],
    ['https://a.example/x).', 'https://a.example/x'],
  ])('trims %s to %s', (address, expected) => {
    expect(trimAddress(address)).toBe(expected);
  });
});
