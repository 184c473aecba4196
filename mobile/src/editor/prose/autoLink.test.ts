import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { EditorState, Plugin, TextSelection } from 'prosemirror-state';
import { blockArbitrary } from '@/editor/markdown/documentArbitrary';
import { linkAddresses, proseAutoLink, sameDocumentText, trimAddress } from './autoLink';
import { proseSchema } from './schema';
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

// The rule as first written: the whole text compared and every non-code textblock read after each change.
function scanningEveryBlock(isComposing: () => boolean): Plugin {
  const textOf = (doc: ProseNode) => doc.textBetween(0, doc.content.size, '\n', '\ufffc');
  return new Plugin({
    appendTransaction(transactions, oldState, newState) {
      if (isComposing() || !transactions.some((tr) => tr.docChanged)) return null;
      if (textOf(oldState.doc) === textOf(newState.doc)) return null;
      const tr = newState.tr;
      newState.doc.descendants((block, pos) => {
        if (!block.isTextblock) return true;
        if (!block.type.spec.code) linkAddresses(tr, block, pos, newState.selection.$from);
        return false;
      });
      return tr.docChanged ? tr : null;
    },
  });
}

const fullText = (doc: ProseNode) => doc.textBetween(0, doc.content.size, '\n', '\ufffc');

describe('sameDocumentText', () => {
  const rule = node('horizontal_rule', null);
  const quote = node('blockquote', null, para(null));
  it.each<[string, ProseNode[], ProseNode[]]>([
    ['an empty paragraph added after a rule', [rule], [rule, para(null)]],
    ['an empty paragraph added after an empty quote', [quote], [quote, para(null)]],
    ['a paragraph split in two', [para(null, 'ab')], [para(null, 'a'), para(null, 'b')]],
    ['a line break turned into a block break', [node('code_block', null, 'a\nb')], [para(null, 'a'), para(null, 'b')]],
  ])('agrees with the whole text: %s', (_case, before, after) => {
    const [a, b] = [docOf(before), docOf(after)];
    expect(sameDocumentText(a, b)).toBe(fullText(a) === fullText(b));
  });

  it('agrees with the whole text for documents sharing their first and last blocks', () => {
    const blocks = fc.array(blockArbitrary(2), { maxLength: 3 });
    fc.assert(
      fc.property(blocks, blocks, blocks, blocks, (start, middleA, middleB, end) => {
        fc.pre(start.length + middleA.length + end.length > 0 && start.length + middleB.length + end.length > 0);
        const a = docOf([...start, ...middleA, ...end]);
        const b = docOf([...start, ...middleB, ...end]);
        expect(sameDocumentText(a, b)).toBe(fullText(a) === fullText(b));
        expect(sameDocumentText(a, docOf([...start, ...middleA, ...end]))).toBe(true);
      }),
      { numRuns: 300 },
    );
    // Most of the time goes to generating 1,200 arrays of nested blocks (lists, quotes, tables): about a second on
    // an idle machine, many times that on a busy machine with two cores.
  }, 30_000);
});

describe('proseAutoLink over many changes', () => {
  type Step =
    | { kind: 'type'; at: number; text: string }
    | { kind: 'caret'; at: number }
    | { kind: 'split'; at: number }
    | { kind: 'mark'; from: number; to: number; add: boolean; code: boolean }
    | { kind: 'delete'; from: number; to: number };
  const pieces = ['https://a.example', 'http://b.example/x', ' ', 'x', '.', ')', '(', '"', 'word '];
  const step: fc.Arbitrary<Step> = fc.oneof(
    fc.record({ kind: fc.constant('type' as const), at: fc.nat(400), text: fc.constantFrom(...pieces) }),
    fc.record({ kind: fc.constant('caret' as const), at: fc.nat(400) }),
    fc.record({ kind: fc.constant('split' as const), at: fc.nat(400) }),
    fc.record({ kind: fc.constant('mark' as const), from: fc.nat(400), to: fc.nat(400), add: fc.boolean(), code: fc.boolean() }),
    fc.record({ kind: fc.constant('delete' as const), from: fc.nat(400), to: fc.nat(400) }),
  );
  const paragraphs = fc.array(fc.array(fc.constantFrom(...pieces), { maxLength: 5 }).map((parts) => para(null, parts.join(''))), {
    minLength: 1,
    maxLength: 6,
  });

  function apply(state: EditorState, change: Step): EditorState {
    const size = state.doc.content.size;
    const near = (at: number) => TextSelection.near(state.doc.resolve(at % (size + 1)));
    const tr = state.tr;
    if (change.kind === 'type') tr.setSelection(near(change.at)).insertText(change.text);
    else if (change.kind === 'caret') tr.setSelection(near(change.at));
    else if (change.kind === 'split') {
      const selection = near(change.at);
      if (selection.$from.parent.isTextblock) tr.setSelection(selection).split(selection.from);
    } else {
      const [from, to] = [change.from % (size + 1), change.to % (size + 1)].sort((x, y) => x - y);
      if (change.kind === 'delete') tr.delete(from, to);
      else {
        const mark = change.code ? proseSchema.marks.code.create() : proseSchema.marks.link.create({ href: '#x' });
        if (change.add) tr.addMark(from, to, mark);
        else tr.removeMark(from, to, mark.type);
      }
    }
    return state.apply(tr);
  }

  it('links exactly what scanning every block after each change links', () => {
    fc.assert(
      fc.property(paragraphs, fc.array(step, { minLength: 1, maxLength: 25 }), (blocks, steps) => {
        const doc = docOf(blocks);
        let kept = EditorState.create({ doc, plugins: [proseAutoLink(() => false)], selection: TextSelection.atEnd(doc) });
        let scanned = EditorState.create({ doc, plugins: [scanningEveryBlock(() => false)], selection: TextSelection.atEnd(doc) });
        for (const change of steps) {
          try {
            kept = apply(kept, change);
          } catch {
            continue;  // a step the schema refuses (a split in the wrong place) is skipped for both
          }
          scanned = apply(scanned, change);
          expect(kept.doc.eq(scanned.doc)).toBe(true);
        }
      }),
      { numRuns: 300 },
    );
  });
});
