import { Transform } from 'prosemirror-transform';
import { describe, expect, it } from 'vitest';
import { proseSchema } from './schema';
import { proseSnapshot, readProseSnapshot, storedProse } from './snapshot';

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
