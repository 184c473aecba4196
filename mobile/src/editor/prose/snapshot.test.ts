import { Transform } from 'prosemirror-transform';
import { describe, expect, it } from 'vitest';
import { proseSchema } from './schema';
import { proseSnapshot, readKeptSnapshot, readProseSnapshot, storedProse, type StoredProseNode } from './snapshot';
import { docOf, marked, para } from './testing';

describe('proseSnapshot', () => {
  it('stores each state of an edited document as the whole document is stored, reusing untouched blocks', () => {
    const { doc, paragraph, heading } = proseSchema.nodes;
    const blocks = ['one', 'two', 'three'].map((text) => paragraph.create(null, proseSchema.text(text)));
    let current = doc.create(null, [heading.create({ level: 1 }, proseSchema.text('Title')), ...blocks]);
    const first = proseSnapshot(current, 1);
    expect(JSON.stringify(first.doc)).toBe(JSON.stringify(storedProse(current)));

    // Text added at the end of the second paragraph.
    const at = current.child(0).nodeSize + current.child(1).nodeSize + current.child(2).nodeSize - 1;
    current = new Transform(current).insert(at, proseSchema.text(' more')).doc;
    const second = proseSnapshot(current, 2);
    expect(JSON.stringify(second.doc)).toBe(JSON.stringify(storedProse(current)));
    expect(readProseSnapshot(second).eq(current)).toBe(true);
    // The untouched blocks are the stored forms of the first snapshot, which stays as it was.
    expect(second.doc.content?.[1]).toBe(first.doc.content?.[1]);
    expect(JSON.stringify(first.doc.content?.[2])).toBe(JSON.stringify(storedProse(blocks[1])));
  });
});

describe('readKeptSnapshot', () => {
  const stored = (blocks: StoredProseNode[]) => ({ schemaVersion: 1, revision: 4, doc: { type: 'doc', content: blocks } });
  // The stored form of a block as the store gives it back: a plain copy.
  const copied = (block: Parameters<typeof storedProse>[0]) => JSON.parse(JSON.stringify(storedProse(block))) as StoredProseNode;
  const plain = copied(para('b', 'middle'));
  const { attrs = {}, ...rest } = plain;
  const cases: [string, StoredProseNode, boolean][] = [
    ['the form the document itself stores', plain, true],
    ['its keys in another order', { attrs, ...rest }, false],
    ['its attributes in another order', { ...plain, attrs: Object.fromEntries(Object.entries(attrs).reverse()) }, false],
    ['a default attribute left out', { ...plain, attrs: { id: 'b' } }, false],
    ['no attributes at all', { type: 'paragraph', content: plain.content }, false],
    ['marks in another order', { ...plain, content: [{ type: 'text', text: 'middle', marks: [{ type: 'em' }, { type: 'strong' }] }] }, false],
  ];

  it.each(cases)('shares a stored block given as %s only when it is what the document stores, and stores the same text', (_name, middle, shared) => {
    const first = copied(para('a', 'first ', marked('bold', ['strong'])));
    const last = copied(para('c', 'last'));
    const read = stored([first, middle, last]);
    let doc = readKeptSnapshot(read);
    const whole = (at: typeof doc, revision: number) => JSON.stringify({ schemaVersion: 1, revision, doc: storedProse(at) });
    const opened = proseSnapshot(doc, 4);
    expect(JSON.stringify(opened)).toBe(whole(doc, 4));
    expect(opened.doc.content?.[0]).toBe(first);
    expect(opened.doc.content?.[1] === middle).toBe(shared);
    expect(opened.doc.content?.[2]).toBe(last);
    // After typing into the first block, the untouched ones are still the read ones.
    doc = new Transform(doc).insert(1, proseSchema.text('x')).doc;
    const typed = proseSnapshot(doc, 5);
    expect(JSON.stringify(typed)).toBe(whole(doc, 5));
    expect(typed.doc.content?.[0]).not.toBe(first);
    expect(typed.doc.content?.slice(1)).toEqual(opened.doc.content?.slice(1));
    expect(typed.doc.content?.[2]).toBe(last);
  });

  it('reads what readProseSnapshot reads and refuses what it refuses', () => {
    const read = stored([copied(para('a', 'one')), copied(para('b', 'two'))]);
    const doc = readKeptSnapshot(read);
    expect(doc.eq(readProseSnapshot(read))).toBe(true);
    expect(doc.eq(docOf([para('a', 'one'), para('b', 'two')]))).toBe(true);
    expect(() => readKeptSnapshot({ ...read, schemaVersion: 2 })).toThrow('UNSUPPORTED_PROSE_SCHEMA');
  });
});
