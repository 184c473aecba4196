import fc from 'fast-check';
import type { Node as ProseNode } from 'prosemirror-model';
import { Transform } from 'prosemirror-transform';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProseEngine, proseSchema, proseSnapshot, storedProse } from '@/editor/prose';
import { decodeParameters, encodeParameters } from '@/database/worker/textParameters';
import { keptJsonBytes, keptJsonText, keptStringJsonBytes } from '@/editor/drafts';
import { jsonBytes } from '@/sync/store';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { controllerOf, paragraphs } from './fixtures/manuscriptTesting';
import { fakeProjectionWorker } from './fixtures/projectionWorker';
import { prepareProseManuscript } from './prepareProseManuscript';
import { projectSnapshot } from './snapshotProjection';
import { SnapshotProjector } from './snapshotProjector';

// Bytes as hex, so that a difference shows where it starts rather than a diff of every byte.
const utf8 = (text: string) => Buffer.from(new TextEncoder().encode(text)).toString('hex');
const hex = (bytes: Uint8Array | undefined) => (bytes === undefined ? undefined : Buffer.from(bytes).toString('hex'));

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('projecting checkpoints off the page\'s thread', () => {
  // Long enough to be worth the worker's round trip.
  const snapshot = paragraphs(['Hello *there*', 'second  paragraph', 'x'.repeat(20_000)], 3);

  it('projects a short document on the calling thread', async () => {
    const started = fakeProjectionWorker();
    const short = paragraphs(['Hello'], 1);
    expect(await new SnapshotProjector().project(short)).toEqual(projectSnapshot(short));
    expect(started).toHaveLength(0);
  });

  it('answers what the calling thread would, and refuses a snapshot with its reading error', async () => {
    const started = fakeProjectionWorker();
    const projector = new SnapshotProjector();
    const [projected, refused] = await Promise.allSettled([
      projector.project(snapshot),
      projector.project({ ...snapshot, schemaVersion: 2 }),
    ]);
    expect(started).toHaveLength(1);
    expect(projected).toEqual({ status: 'fulfilled', value: projectSnapshot(snapshot) });
    expect(refused).toMatchObject({ status: 'rejected', reason: new Error('UNSUPPORTED_PROSE_SCHEMA') });
  });

  it('sends only the blocks changed since the last request and gets back the projection and JSON text of the whole', async () => {
    const started = fakeProjectionWorker();
    const projector = new SnapshotProjector();
    const block = fc.string({ maxLength: 30 }).map((text) => paragraphs([text], 0).doc.content![0]);
    // Each snapshot keeps some of the previous one's blocks (the same objects) and replaces, adds or drops others.
    const edit = fc.record({ at: fc.nat(), drop: fc.nat(3), add: fc.array(block, { maxLength: 3 }), revision: fc.nat(1000) });
    await fc.assert(
      fc.asyncProperty(fc.array(block, { minLength: 1, maxLength: 8 }), fc.array(edit, { minLength: 1, maxLength: 6 }), async (first, edits) => {
        const long = paragraphs(['z'.repeat(20_000)], 0).doc.content![0];
        let blocks = first;
        for (const { at, drop, add, revision } of edits) {
          const index = at % (blocks.length + 1);
          blocks = [...blocks.slice(0, index), ...add, ...blocks.slice(index + drop)];
          // Long enough to go to the worker.
          const content = [...blocks, long];
          const snapshot = { schemaVersion: 1, revision, doc: { type: 'doc', attrs: { template: null, annotations: {} }, content } };
          const projected = await projector.project(snapshot);
          expect(projected).toEqual(projectSnapshot(snapshot));
          expect(keptJsonText(snapshot)).toBe(JSON.stringify(snapshot));
          // The UTF-8 a save writes and hashes came from the worker with it.
          expect(hex(keptJsonBytes(snapshot))).toBe(utf8(JSON.stringify(snapshot)));
          expect(hex(keptStringJsonBytes(projected.body))).toBe(utf8(JSON.stringify(projected.body)));
        }
      }),
      { numRuns: 60 },
    );
    expect(started).toHaveLength(1);
    // Typing into one block of a long document sends that block alone.
    const base = paragraphs(Array.from({ length: 50 }, (_v, i) => `paragraph ${i} ${'x'.repeat(500)}`), 1);
    await projector.project(base);
    const typed = { ...base, revision: 2, doc: { ...base.doc, content: base.doc.content!.map((one, i) => (i === 20 ? paragraphs(['typed'], 0).doc.content![0] : one)) } };
    expect(await projector.project(typed)).toEqual(projectSnapshot(typed));
    const last = started[0].requests.at(-1)!;
    expect(last.kept).toEqual([20, 29]);
    expect((last.snapshot as typeof typed).doc.content).toHaveLength(1);
    // Up to 360 snapshots holding a 20,000-character block, each projected twice and written out as text and bytes:
    // a second or two on an idle machine, many times that on a busy machine with two cores.
  }, 30_000);

  it('sends the first checkpoint of an opened document as the blocks changed since the opening count, with the projection and text of the whole', async () => {
    const started = fakeProjectionWorker();
    const { paragraph, heading, blockquote } = proseSchema.nodes;
    const block = fc.record({ kind: fc.constantFrom('paragraph', 'heading', 'quote'), text: fc.string({ minLength: 1, maxLength: 20 }), bold: fc.boolean() })
      .map(({ kind, text, bold }): ProseNode => {
        const inline = proseSchema.text(text, bold ? [proseSchema.marks.strong.create()] : []);
        if (kind === 'heading') return heading.create({ level: 2 }, inline);
        return kind === 'quote' ? blockquote.create(null, paragraph.create(null, inline)) : paragraph.create(null, inline);
      });
    const edit = fc.record({ kind: fc.constantFrom('type', 'delete', 'paste', 'bold'), at: fc.nat(), length: fc.nat(30) });
    // Long enough to go to the worker however much the edits delete.
    const filler = paragraph.create(null, proseSchema.text('w'.repeat(20_200)));
    let touched = 0;
    await fc.assert(
      fc.asyncProperty(fc.array(block, { minLength: 1, maxLength: 10 }), fc.option(fc.nat(9)), fc.array(edit, { maxLength: 4 }), async (blocks, chosen, edits) => {
        // The draft as the store gives it back; one block may be stored with its keys in another order.
        const stored = JSON.parse(JSON.stringify(proseSnapshot(proseSchema.topNodeType.create(null, [...blocks, filler]), 7)));
        const storedBlocks = stored.doc.content as Record<string, unknown>[];
        const reordered = chosen !== null && chosen < blocks.length ? chosen : null;
        if (reordered !== null) {
          storedBlocks[reordered] = Object.fromEntries(Object.entries(storedBlocks[reordered]).reverse());
        }
        const projector = new SnapshotProjector();
        // The opening count.
        await projector.project(stored);
        const opened = ProseEngine.read(stored);
        const transform = new Transform(opened);
        for (const { kind, at, length } of edits) {
          const size = transform.doc.content.size;
          const from = at % (size + 1);
          const to = Math.min(size, from + length);
          try {
            if (kind === 'type' && transform.doc.resolve(from).parent.inlineContent) transform.insert(from, proseSchema.text('z'));
            else if (kind === 'delete') transform.delete(from, to);
            else if (kind === 'paste') transform.replaceWith(from, from, paragraph.create(null, proseSchema.text('pasted')));
            else if (kind === 'bold') transform.addMark(from, to, proseSchema.marks.strong.create());
          } catch {
            // An edit that does not fit this document.
          }
        }
        const edited = transform.doc;
        const snapshot = proseSnapshot(edited, 8);
        const projected = await projector.project(snapshot);
        expect(projected).toEqual(projectSnapshot(snapshot));
        // What is stored is the text of a whole copy of the document.
        expect(keptJsonText(snapshot)).toBe(JSON.stringify({ schemaVersion: 1, revision: 8, doc: storedProse(edited) }));
        // The worker was given every block the edits touched (or that was stored in another form), and only those.
        const same = (index: number, other: number) => edited.child(index) === opened.child(other) && other !== reordered;
        const least = Math.min(edited.childCount, opened.childCount);
        let start = 0;
        while (start < least && same(start, start)) start += 1;
        let end = 0;
        while (end < least - start && same(edited.childCount - 1 - end, opened.childCount - 1 - end)) end += 1;
        const sent = started.at(-1)!.requests.at(-1)!;
        expect(sent.kept).toEqual([start, end]);
        expect((sent.snapshot as typeof snapshot).doc.content).toHaveLength(edited.childCount - start - end);
        if (start + end < edited.childCount) touched += 1;
      }),
      { numRuns: 60 },
    );
    // Most runs do send some blocks, not the kept ones alone.
    expect(touched).toBeGreaterThan(30);
  }, 30_000);

  it('keeps a checkpoint\'s body bytes while its projection lives, however many checkpoints come before its save', async () => {
    fakeProjectionWorker();
    const projector = new SnapshotProjector();
    const projections = [];
    for (let revision = 1; revision <= 10; revision += 1) {
      projections.push(await projector.project(paragraphs([`${revision} ${'한'.repeat(20_000)}`], revision)));
    }
    const record = { document: { body: projections[0].body } };
    const expected = utf8(JSON.stringify(record));
    const encode = vi.spyOn(TextEncoder.prototype, 'encode');
    expect(hex(jsonBytes(record))).toBe(expected);
    const { parameters } = encodeParameters([projections[0].body]);
    expect(decodeParameters(parameters)).toEqual([projections[0].body]);
    // Neither the record nor the body's own bytes were encoded again here.
    expect(encode.mock.calls.filter(([text]) => (text?.length ?? 0) >= 20_000)).toEqual([]);
  });

  it('projects on the calling thread what a worker that cannot run was given, and everything after', async () => {
    const started = fakeProjectionWorker(true);
    const projector = new SnapshotProjector();
    const first = projector.project(snapshot);
    expect(await first).toEqual(projectSnapshot(snapshot));
    expect(started[0].terminated).toBe(true);
    expect(await projector.project(snapshot)).toEqual(projectSnapshot(snapshot));
    expect(started).toHaveLength(1);
  });
});

const fixture = useContentFixture();

describe('a controller whose checkpoints are projected on a later task', () => {
  it('stores a checkpoint still being projected when the screen goes, and answers the older of two only once the newer is stored', async () => {
    fakeProjectionWorker();
    const document = plainDocument({ body: 'Start' });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    const controller = controllerOf(fixture(), draft);
    const long = 'y'.repeat(20_000);
    const older = controller.onCheckpoint(paragraphs(['Typed', long], 2));
    const newer = controller.onCheckpoint(paragraphs(['Typed more', long], 3));
    await older;
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe(`Typed more\n\n${long}`);
    await newer;
    void controller.onCheckpoint(paragraphs(['Typed to the end', long], 4));
    await controller.detach();
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe(`Typed to the end\n\n${long}`);
    expect(controller.getView().stats).toEqual({ characters: 16 + 2 + 20_000, words: 5 });
  });
});
