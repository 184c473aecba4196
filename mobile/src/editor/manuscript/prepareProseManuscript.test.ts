import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { T1, plainDocument, seedDocument } from '@/content/editorTesting';
import { REPLICA, T0, seedImageBytes, useContentFixture } from '@/content/testing';
import { SqliteLocalSyncStore, hashJson } from '@/sync/store';
import { changeElsewhere, paragraphs } from './fixtures/manuscriptTesting';
import { prepareProseManuscript } from './prepareProseManuscript';
import { reconcilePublishedProse } from './reconcilePublishedProse';

const fixture = useContentFixture();
// The clock stands before the stored times: every new time must still come after them.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-02-01T00:00:00.000Z') });
});
afterEach(() => {
  vi.useRealTimers();
});
const OPEN = { isNew: false, deferCreation: false, synchronize: true } as const;

async function rowCounts() {
  const count = async (table: string) => Number((await fixture().database.getFirstAsync<{ n: number }>(`SELECT count(*) AS n FROM ${table}`))?.n);
  return { documents: await count('documents'), drafts: await count('editor_v2_drafts'), records: await count('sync_records') };
}

describe('creating the draft of a document', () => {
  it('makes a published first revision over the stored document and writes nothing that syncs', async () => {
    const document = plainDocument({ body: 'First line\n\nSecond line' });
    await seedDocument(fixture().context, document);
    const records = new SqliteLocalSyncStore(fixture().database, REPLICA);
    const record = await records.get('doc-1');
    const draft = await prepareProseManuscript(fixture().store, document, OPEN);
    expect(draft).toMatchObject({
      schemaVersion: 1, minReaderVersion: 2, minWriterVersion: 2, documentId: 'doc-1', revision: 1, published: true,
      original: document, originalHash: await hashJson(document), document: { ...document, editorVersion: 2 },
    });
    expect(await fixture().store.getEditorV2Draft('doc-1')).toEqual(draft);
    // The document and its record stay as they were: no new revision, change or editor draft goes to the other devices.
    expect(await fixture().store.getDocument('doc-1')).toEqual(document);
    expect(await records.get('doc-1')).toEqual(record);
    expect(await records.get('prose:doc-1')).toBeUndefined();
  });

  it('keeps the draft of a new document to itself until its first save', async () => {
    const before = await rowCounts();
    const document = plainDocument({ id: 'doc-new', body: '' });
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: true, deferCreation: true, synchronize: true });
    expect(draft).toMatchObject({ transient: true, revision: 1, documentId: 'doc-new' });
    expect(await rowCounts()).toEqual(before);
  });

  it('stores a new document together with its draft when creation is not deferred', async () => {
    const document = plainDocument({ id: 'doc-new', body: 'Opening' });
    await seedDocument(fixture().context, plainDocument({ id: 'seed-book-only' }));
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: true, deferCreation: false, synchronize: true });
    expect(draft.transient).toBeUndefined();
    expect(await fixture().store.getDocument('doc-new')).toMatchObject({ body: 'Opening', editorVersion: 2 });
  });

  it('shows a listed picture the body lacks in a paragraph of its own at the end', async () => {
    const shown = await seedImageBytes(fixture().context, new Uint8Array([1]));
    const hidden = await seedImageBytes(fixture().context, new Uint8Array([2]));
    const document = plainDocument({ body: `Text\n\n![](attachment:${shown})`, imageAttachmentIds: [shown, hidden] });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, OPEN);
    expect(draft.snapshot.doc.content.at(-1)).toMatchObject({
      type: 'paragraph', attrs: { id: 'import-legacy-image-1' },
      content: [{ type: 'image', attrs: { src: `attachment:${hidden}`, alt: '' } }],
    });
    // The document stays as stored until the writer saves; the snapshot shows the picture meanwhile.
    expect(draft.document).toEqual({ ...document, editorVersion: 2 });
  });

  it('gives a blank body the template of the asked kind', async () => {
    const document = plainDocument({ id: 'doc-new', body: '  ' });
    const draft = await prepareProseManuscript(fixture().store, document, { ...OPEN, isNew: true, deferCreation: true, template: 'scheduler' });
    expect(draft.snapshot.doc.attrs?.template).toMatchObject({ version: 1, kind: 'scheduler' });
  });

  it('answers the draft another window created first', async () => {
    const document = plainDocument();
    await seedDocument(fixture().context, document);
    const [mine, theirs] = await Promise.all([
      prepareProseManuscript(fixture().store, document, OPEN),
      prepareProseManuscript(fixture().store, document, OPEN),
    ]);
    expect(mine).toEqual(theirs);
    expect(mine.revision).toBe(1);
  });

  it('refuses a store that cannot keep drafts, and a document changed since it was read', async () => {
    const document = plainDocument();
    await seedDocument(fixture().context, document);
    const { saveEditorV2Draft: _none, ...readOnly } = { getEditorV2Draft: (id: string) => fixture().store.getEditorV2Draft(id), saveEditorV2Draft: undefined };
    await expect(prepareProseManuscript(readOnly, document, OPEN)).rejects.toThrow('EDITOR_V2_STORAGE_UNAVAILABLE');
    await expect(prepareProseManuscript(fixture().store, { ...document, updatedAt: T0.replace('09:30', '09:00') }, OPEN)).rejects.toThrow('REMOTE_CONFLICT');
  });
});

describe('reconciling a published draft with its stored document', () => {
  async function openedDraft() {
    const image = await seedImageBytes(fixture().context, new Uint8Array([7, 7]));
    const document = plainDocument({ body: `Kept\n\nChanged\n\n![](attachment:${image})\n\nTail` });
    await seedDocument(fixture().context, document);
    const first = await prepareProseManuscript(fixture().store, document, OPEN);
    // The writer's editor gave the blocks ids of its own and the picture a width.
    const snapshot = {
      ...first.snapshot,
      revision: 9,
      doc: {
        ...first.snapshot.doc,
        content: first.snapshot.doc.content.map((block, index) => {
          const node = block as { attrs: Record<string, unknown>; content?: { type: string; attrs?: Record<string, unknown> }[] };
          const content = node.content?.map((child) => (child.type === 'image' ? { ...child, attrs: { ...child.attrs, width: 320 } } : child));
          return { ...node, attrs: { ...node.attrs, id: `block-${index}` }, ...(content ? { content } : {}) };
        }),
      },
    };
    const second = { ...first, revision: 2, snapshot, document: { ...first.document!, updatedAt: T1 } };
    await fixture().store.saveEditorV2Draft(second, 1, second.document, first.document!.updatedAt);
    return { draft: second, image };
  }

  it('returns a draft whose document did not move unchanged', async () => {
    const { draft } = await openedDraft();
    const stored = (await fixture().store.getDocument('doc-1'))!;
    expect(await reconcilePublishedProse(fixture().store, draft, stored)).toBe(draft);
  });

  it('takes a new title from elsewhere and keeps the snapshot', async () => {
    const { draft } = await openedDraft();
    await changeElsewhere(fixture(), { ...draft.document!, title: 'Renamed elsewhere', updatedAt: '2026-03-04T00:00:00.000Z' });
    const reconciled = await reconcilePublishedProse(fixture().store, draft, (await fixture().store.getDocument('doc-1'))!);
    expect(reconciled).toMatchObject({ revision: 3, snapshot: draft.snapshot, document: { title: 'Renamed elsewhere', editorVersion: 2 } });
    expect(await fixture().store.getEditorV2Draft('doc-1')).toEqual(reconciled);
  });

  it('reads a body edited elsewhere, keeping the ids of unchanged blocks and the width of unchanged pictures', async () => {
    const { draft, image } = await openedDraft();
    const body = `Kept\n\nRewritten elsewhere\n\n![](attachment:${image})\n\nTail`;
    await changeElsewhere(fixture(), { ...draft.document!, body, blockLengths: undefined, updatedAt: '2026-03-04T00:00:00.000Z' });
    const reconciled = await reconcilePublishedProse(fixture().store, draft, (await fixture().store.getDocument('doc-1'))!);
    const blocks = reconciled.snapshot.doc.content as { attrs: { id: string }; content?: { attrs?: { width?: number } }[] }[];
    expect(blocks.map((block) => block.attrs.id)).toEqual(['block-0', 'block-1', 'block-2', 'block-3']);
    expect(blocks[2].content?.[0].attrs?.width).toBe(320);
    expect(reconciled.snapshot.revision).toBe(10);
    expect(reconciled.document?.body).toBe(body);
  });

  it('gives a picture listed elsewhere but not shown a paragraph of its own', async () => {
    const { draft, image } = await openedDraft();
    const added = await seedImageBytes(fixture().context, new Uint8Array([9]));
    await changeElsewhere(fixture(), { ...draft.document!, imageAttachmentIds: [image, added], updatedAt: '2026-03-04T00:00:00.000Z' });
    const reconciled = await reconcilePublishedProse(fixture().store, draft, (await fixture().store.getDocument('doc-1'))!);
    expect(reconciled.snapshot.doc.content.at(-1)).toMatchObject({
      attrs: { id: 'legacy-attachment-1' }, content: [{ type: 'image', attrs: { src: `attachment:${added}` } }],
    });
  });

  it('fails when the document is gone', async () => {
    const { draft } = await openedDraft();
    await fixture().store.deleteDocument('doc-1', '2026-03-05T00:00:00.000Z');
    await expect(reconcilePublishedProse(fixture().store, draft, draft.document!)).rejects.toThrow('DOCUMENT_REMOVED');
  });
});
