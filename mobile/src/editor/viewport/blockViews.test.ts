// @vitest-environment happy-dom
import fc from 'fast-check';
import type { Node as ProseNode } from 'prosemirror-model';
import { EditorState, type Transaction } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { afterEach, describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose';
import { topBlockViews, topLevelBlocks } from './blockViews';

const { nodes } = proseSchema;

let serial = 0;
const text = (length: number) => proseSchema.text('w'.repeat(Math.max(1, length)));
// Some blocks without an id, so keys by position are met too.
const withId = (named: boolean) => (named ? { id: `k${(serial += 1)}` } : {});

type Kind = 'paragraph' | 'heading' | 'code' | 'quote' | 'list';

function block(kind: Kind, length: number, named: boolean): ProseNode {
  const paragraph = () => nodes.paragraph.create(withId(named), text(length));
  switch (kind) {
    case 'heading': return nodes.heading.create({ ...withId(named), level: 2 }, text(length));
    case 'code': return nodes.code_block.create(withId(named), text(length));
    case 'quote': return nodes.blockquote.create(withId(named), [paragraph(), paragraph()]);
    case 'list': return nodes.bullet_list.create(withId(named), nodes.list_item.create(withId(named), paragraph()));
    default: return paragraph();
  }
}

type Edit =
  | { kind: 'insert'; at: number; block: Kind; length: number; named: boolean }
  | { kind: 'delete'; at: number; count: number }
  | { kind: 'split'; at: number; offset: number }
  | { kind: 'join'; at: number }
  | { kind: 'quote'; at: number };

const kinds = fc.constantFrom<Kind>('paragraph', 'heading', 'code', 'quote', 'list');
const edit: fc.Arbitrary<Edit> = fc.oneof(
  fc.record({ kind: fc.constant('insert' as const), at: fc.nat(40), block: kinds, length: fc.integer({ min: 1, max: 30 }), named: fc.boolean() }),
  fc.record({ kind: fc.constant('delete' as const), at: fc.nat(40), count: fc.integer({ min: 1, max: 4 }) }),
  fc.record({ kind: fc.constant('split' as const), at: fc.nat(40), offset: fc.nat(30) }),
  fc.record({ kind: fc.constant('join' as const), at: fc.nat(40) }),
  fc.record({ kind: fc.constant('quote' as const), at: fc.nat(40) }),
);

// Start of each top-level block, by the full walk.
function starts(doc: ProseNode): number[] {
  const found: number[] = [];
  doc.forEach((_node, offset) => found.push(offset));
  return found;
}

function apply(state: EditorState, change: Edit): Transaction | null {
  const { doc } = state;
  const at = starts(doc);
  const index = change.at % (doc.childCount + (change.kind === 'insert' ? 1 : 0));
  const tr = state.tr;
  switch (change.kind) {
    case 'insert':
      return tr.insert(index < doc.childCount ? at[index] : doc.content.size, block(change.block, change.length, change.named));
    case 'delete': {
      const last = Math.min(doc.childCount - 1, index + change.count - 1);
      if (last - index + 1 >= doc.childCount) return null;
      return tr.delete(at[index], at[last] + doc.child(last).nodeSize);
    }
    case 'split': {
      const target = doc.child(index);
      if (!target.isTextblock || target.content.size === 0) return null;
      return tr.split(at[index] + 1 + (change.offset % target.content.size));
    }
    case 'join':
      if (index + 1 >= doc.childCount || !doc.child(index).isTextblock || !doc.child(index + 1).isTextblock) return null;
      return tr.join(at[index + 1]);
    case 'quote': {
      const target = doc.child(index);
      return tr.replaceWith(at[index], at[index] + target.nodeSize, nodes.blockquote.create(null, target.isTextblock
        ? nodes.paragraph.create(null, target.content) : target.content));
    }
  }
}

let view: EditorView | null = null;

afterEach(() => {
  view?.destroy();
  view = null;
});

describe('top-level blocks found once per document', () => {
  it('are exactly the blocks a full resolve finds at depth 0, and only they get block views, over random edits', () => {
    const host = { record: () => undefined, heightOf: () => 32, virtualizing: () => false, measured: () => false, layLater: () => undefined };
    fc.assert(fc.property(fc.array(edit, { minLength: 1, maxLength: 25 }), (edits) => {
      view?.destroy();
      const mount = document.createElement('div');
      let state = EditorState.create({
        doc: nodes.doc.create(null, [block('paragraph', 5, true), block('quote', 3, false), block('heading', 4, false)]),
      });
      view = new EditorView(mount, { state, nodeViews: topBlockViews(proseSchema, host) });
      for (const change of edits) {
        const tr = apply(state, change);
        if (tr === null) continue;
        state = state.apply(tr);
        view.updateState(state);
        const { doc } = state;
        const cached = topLevelBlocks(doc);
        for (let position = 0; position <= doc.content.size; position += 1) {
          const full = position < doc.content.size && doc.resolve(position).depth === 0 ? doc.nodeAt(position) : null;
          expect(cached.get(position) ?? null).toBe(full);
        }
        // Views of their own for the top-level text blocks only; nested ones keep the schema's rendering.
        const viewed = Array.from(view.dom.querySelectorAll('[data-virtual-block]'));
        const topLevel: Element[] = [];
        doc.forEach((node, _offset, index) => {
          if (node.isTextblock) topLevel.push(view!.dom.children[index]);
        });
        expect(viewed).toEqual(topLevel);
      }
    }), { numRuns: 60 });
  });
});
