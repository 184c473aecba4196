import fc from 'fast-check';
import { Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose/schema';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { documentArbitrary } from './documentArbitrary';
import { StoredCheck } from './storedCheck';

// What the schema says when the document is built and checked.
function schemaAccepts(doc: StoredProseNode): boolean {
  try {
    const node = ProseNode.fromJSON(proseSchema, doc);
    node.check();
    return node.type === proseSchema.topNodeType;
  } catch {
    return false;
  }
}

function checkAccepts(doc: StoredProseNode): boolean {
  try {
    new StoredCheck().document(doc);
    return true;
  } catch {
    return false;
  }
}

function nodesOf(node: StoredProseNode, into: StoredProseNode[] = []): StoredProseNode[] {
  into.push(node);
  for (const child of node.content ?? []) nodesOf(child, into);
  return into;
}

const paragraph = (...content: StoredProseNode[]): StoredProseNode => ({ type: 'paragraph', content });
const text = (value: string, ...marks: string[]): StoredProseNode => ({ type: 'text', text: value, ...(marks.length > 0 ? { marks: marks.map((type) => ({ type })) } : {}) });

// Changes to one node of a document, some harmless and most against the schema.
const mutations: ((node: StoredProseNode) => void)[] = [
  () => {},
  (node) => void (node.content = []),
  (node) => void (node.attrs = { ...node.attrs, unknown: 1 }),
  (node) => void (node.attrs = { ...node.attrs, level: 'two', id: 7 }),
  (node) => void (node.attrs = {}),
  (node) => void (node.type === 'text' ? (node.text = '') : (node.type = 'no_such_node')),
  (node) => void (node.marks = [{ type: 'em' }, { type: 'em' }]),
  (node) => void (node.marks = [{ type: 'strong' }, { type: 'em' }]),
  (node) => void (node.marks = [{ type: 'link', attrs: {} }]),
  (node) => void (node.marks = [{ type: 'no_such_mark' }]),
  (node) => void (node.marks = [{ type: 'code' }, { type: 'link', attrs: { href: 'https://example.com' } }]),
  (node) => void (node.content = [...(node.content ?? []), text('a', 'em'), text('b', 'em')]),
  (node) => void (node.content = [text('a'), ...(node.content ?? [])]),
  (node) => void (node.content = [paragraph(text('a')), ...(node.content ?? [])]),
  (node) => void (node.content = [{ type: 'heading', attrs: { level: 2 }, content: [text('h')] }, ...(node.content ?? [])]),
  (node) => void (node.content = [{ type: 'hard_break', marks: [{ type: 'strike' }] }]),
];

describe('the stored-form document check', () => {
  it('accepts and refuses exactly the documents the schema accepts and refuses once built', () => {
    fc.assert(
      fc.property(documentArbitrary, fc.nat(), fc.nat(mutations.length - 1), (built, at, mutation) => {
        const doc = structuredClone(built.toJSON()) as StoredProseNode;
        const nodes = nodesOf(doc);
        mutations[mutation](nodes[at % nodes.length]);
        expect(checkAccepts(doc)).toBe(schemaAccepts(doc));
      }),
      { numRuns: 2000, seed: 4021 },
    );
  }, 120_000);

  it.each([
    ['a valid document', { type: 'doc', content: [paragraph(text('a', 'strong', 'em'))] }, true],
    ['marks out of order (sorted when built)', { type: 'doc', content: [paragraph(text('a', 'strong', 'em'))] }, true],
    ['a mark in code', { type: 'doc', content: [{ type: 'code_block', content: [text('a', 'em')] }] }, false],
    ['no blocks', { type: 'doc', content: [] }, false],
    ['a paragraph as the root', paragraph(text('a')), false],
    ['an empty text', { type: 'doc', content: [paragraph(text(''))] }, false],
    ['a missing required attribute', { type: 'doc', content: [paragraph({ type: 'image', attrs: { alt: 'x' } })] }, false],
    ['a list item opening with a heading', { type: 'doc', content: [{ type: 'bullet_list', content: [{ type: 'list_item', content: [{ type: 'heading', content: [text('h')] }] }] }] }, false],
  ])('%s: accepted is %s', (_name, doc, accepted) => {
    expect(schemaAccepts(doc)).toBe(accepted);
    expect(checkAccepts(doc)).toBe(accepted);
  });
});
