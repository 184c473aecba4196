import fc from 'fast-check';
import type { Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { documentArbitrary } from './documentArbitrary';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';
import { writtenDocument } from './writtenForm';

function withoutIds(value: StoredProseNode): StoredProseNode {
  const attrs = value.attrs ? Object.fromEntries(Object.entries(value.attrs).filter(([key]) => key !== 'id')) : undefined;
  return { ...value, ...(attrs ? { attrs } : {}), ...(value.content ? { content: value.content.map(withoutIds) } : {}) };
}

function roundTrip(doc: ProseNode): void {
  const body = exportManuscript(doc);
  const read = importManuscript(body);
  expect(read.doc.content?.[0]?.type, body).not.toBe('preserved_source');
  expect(withoutIds(read.doc), body).toEqual(withoutIds(writtenDocument(doc).toJSON() as StoredProseNode));
  expect(exportManuscript(read), body).toBe(body);
}

describe('generated documents', () => {
  it('read back as written, with a fixed seed', () => {
    fc.assert(fc.property(documentArbitrary, roundTrip), { seed: Number(process.env.SEED ?? 20_521), numRuns: Number(process.env.RUNS ?? 2000) });
  }, 600_000);
  it.skip('x', () => {
  });
});
