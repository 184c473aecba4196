import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { exportManuscript, importManuscript } from '@/editor/markdown';
import { readProseSnapshot, type StoredProseNode } from '@/editor/prose/snapshot';
import { paragraphs } from './fixtures/manuscriptTesting';
import { reconcileSourceDocument } from './reconcileSourceDocument';

const ids = (doc: StoredProseNode) => (doc.content ?? []).map((block) => block.attrs?.id);
const tree = (texts: string[], blockIds?: string[]) => paragraphs(texts, 0, blockIds).doc as unknown as StoredProseNode;
const image = (src: string, width: number | null) => ({ type: 'image', attrs: { src, alt: '', title: null, width } });
const pictureBlock = (id: string, ...images: StoredProseNode[]): StoredProseNode => ({
  type: 'paragraph', attrs: { id, alignment: 'left', color: 'default', bookmarked: false }, content: images,
});

describe('carrying block ids and picture widths over', () => {
  it.each([
    { case: 'unchanged blocks keep their ids', old: ['a', 'b', 'c'], next: ['a', 'b', 'c'], expected: ['p-0', 'p-1', 'p-2'] },
    { case: 'an edited block keeps the id of its place', old: ['a', 'b', 'c'], next: ['a', 'B!', 'c'], expected: ['p-0', 'p-1', 'p-2'] },
    { case: 'a block with no twin takes the id of its place', old: ['a', 'b'], next: ['new', 'a', 'b'], expected: ['p-0', 'p-1', 'n-2'] },
    { case: 'equal texts take distinct ids in order', old: ['x', 'x'], next: ['x', 'x', 'x'], expected: ['p-0', 'p-1', 'n-2'] },
    { case: 'moved blocks follow their text', old: ['a', 'b', 'c'], next: ['c', 'a', 'b'], expected: ['p-2', 'p-0', 'p-1'] },
  ])('$case', ({ old, next, expected }) => {
    const nextIds = next.map((_text, index) => `n-${index}`);
    expect(ids(reconcileSourceDocument(tree(old), tree(next, nextIds)))).toEqual(expected);
  });

  it('lets a carried id win over an equal id the new document brought, leaving that block to be named anew', () => {
    // "zzz" takes the id of its place, "import-1", which the reader also gave the second block.
    const result = reconcileSourceDocument(tree(['a'], ['import-1']), tree(['zzz', 'a'], ['import-0', 'import-1']));
    expect(ids(result)).toEqual(['import-1', null]);
  });

  it('keeps the width of a picture whose source is unchanged, and the template of the old root', () => {
    const template = { version: 1, kind: 'manuscript', date: '2026-03-01', diary: { version: 1, entries: [] }, scheduler: { dates: [], tasks: [], extra: [] } };
    const old: StoredProseNode = {
      type: 'doc', attrs: { template, annotations: {} },
      content: [pictureBlock('pic', image('attachment:1', 320), image('attachment:2', 200))],
    };
    const next: StoredProseNode = {
      type: 'doc', attrs: { template: null, annotations: {} },
      content: [pictureBlock('import-0', image('attachment:1', null), image('attachment:3', null))],
    };
    const result = reconcileSourceDocument(old, next);
    expect(result.attrs?.template).toEqual(template);
    expect(result.content?.[0]).toMatchObject({ attrs: { id: 'pic' }, content: [{ attrs: { width: 320 } }, { attrs: { width: null } }] });
  });

  it('gives a body written and read again back every block id it had, and keeps them across an edit elsewhere', () => {
    const text = fc.stringMatching(/^[a-z]{1,3}( [a-z]{1,3}){0,2}$/);
    fc.assert(
      fc.property(fc.array(text, { minLength: 1, maxLength: 8 }), fc.nat(), text, (texts, at, replacement) => {
        const before = paragraphs(texts, 3, texts.map((_t, index) => `block-${index}`));
        const reread = importManuscript(exportManuscript(before));
        const same = reconcileSourceDocument(before.doc as unknown as StoredProseNode, reread.doc);
        expect(ids(same)).toEqual(ids(before.doc as unknown as StoredProseNode));

        const edited = [...texts];
        edited[at % texts.length] = replacement;
        const rereadEdited = importManuscript(exportManuscript(paragraphs(edited, 3)));
        const carried = reconcileSourceDocument(before.doc as unknown as StoredProseNode, rereadEdited.doc);
        const carriedIds = ids(carried).filter((id) => id !== null);
        expect(new Set(carriedIds).size).toBe(carriedIds.length);
        // Every block whose text did not change keeps an id it had before, unless an earlier block of the
        // same text took its twin first (the first unclaimed twin wins).
        edited.forEach((value, index) => {
          const twinTakenEarlier = edited.slice(0, index).includes(value);
          if (value === texts[index] && !twinTakenEarlier) expect(String(ids(carried)[index])).toMatch(/^block-/);
        });
        readProseSnapshot({ ...rereadEdited, doc: carried });
      }),
    );
  });
});
