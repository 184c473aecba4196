import fc from 'fast-check';
import { Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose/schema';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { documentArbitrary } from './documentArbitrary';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';
import { writtenDocument } from './writtenForm';

// Writer and reader undo each other: a generated document, written and read back, is the document as the dialect
// holds it (ids aside), never the preserved-source fallback, and its body is written again unchanged.

function withoutIds(value: StoredProseNode): StoredProseNode {
  const attrs = value.attrs ? Object.fromEntries(Object.entries(value.attrs).filter(([key]) => key !== 'id')) : undefined;
  return { ...value, ...(attrs ? { attrs } : {}), ...(value.content ? { content: value.content.map(withoutIds) } : {}) };
}

/** The text of a document with what each character carries: a mark set per character, leaves and breaks as symbols. */
function marksByCharacter(doc: ProseNode): string[] {
  const out: string[] = [];
  doc.descendants((node) => {
    if (node.isText) for (const char of node.text ?? '') out.push(`${char}:${node.marks.map((mark) => mark.type.name).join()}`);
    else if (node.isLeaf) out.push(`${node.type.name}:${node.marks.map((mark) => mark.type.name).join()}`);
    else if (node.isTextblock) out.push('¶');
    return true;
  });
  return out;
}

function roundTrip(doc: ProseNode): void {
  const body = exportManuscript(doc);
  const read = importManuscript(body);
  expect(read.doc.content?.[0]?.type, body).not.toBe('preserved_source');
  // The reader hands out its own stored form: it must be the one the checked document gives.
  expect(JSON.stringify(read.doc)).toBe(JSON.stringify(ProseNode.fromJSON(proseSchema, read.doc).toJSON()));
  const written = writtenDocument(doc);
  expect(withoutIds(read.doc), body).toEqual(withoutIds(written.toJSON() as StoredProseNode));
  expect(exportManuscript(read), body).toBe(body);
  // What the dialect settles never touches text: at most emphasis comes off white space and line breaks end blocks.
  const before = marksByCharacter(doc).filter((entry) => !entry.startsWith('hard_break'));
  const after = marksByCharacter(written).filter((entry) => !entry.startsWith('hard_break'));
  expect(after.map((entry) => entry.split(':')[0])).toEqual(before.map((entry) => entry.split(':')[0]));
  after.forEach((entry, index) => {
    if (entry !== before[index]) expect(/^\s:/u.test(entry), `${before[index]} became ${entry}`).toBe(true);
  });
}

const fixedSeed = 20_521;
const randomSeed = Math.floor(Math.random() * 2 ** 31);

describe('generated documents', () => {
  it('read back as written: 10,000 documents from a fixed seed', () => {
    fc.assert(fc.property(documentArbitrary, roundTrip), { seed: fixedSeed, numRuns: 10_000 });
  }, 600_000);

  it(`read back as written: 1,000 documents from the random seed ${randomSeed}`, () => {
    fc.assert(fc.property(documentArbitrary, roundTrip), { seed: randomSeed, numRuns: 1_000 });
  }, 600_000);
});
