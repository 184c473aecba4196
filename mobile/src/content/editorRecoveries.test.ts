import 'fake-indexeddb/auto';
import fc from 'fast-check';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { openRecoveryJournal } from '@/database';
import type { DraftProseSnapshot, EditorV2Recovery, EditorV2RecoveryCopy } from '@/editor/drafts';
import { editedImageIds, projectDocument } from '@/editor/manuscript/documentProjection';
import { DOC, T1, T2, expectRefusedUnchanged, firstDraft, plainDocument, proseOf, seedDocument } from './editorTesting';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();

const recoveryOf = (sessionId: string, createdAt: string, more: Partial<EditorV2Recovery> = {}): EditorV2Recovery => ({
  sessionId,
  documentId: DOC,
  baseRevision: 1,
  createdAt,
  snapshot: proseOf('Unsaved'),
  document: plainDocument({ body: 'Unsaved', updatedAt: createdAt }),
  ...more,
});

async function sessionReferences(sessionId: string): Promise<string[]> {
  const rows = await fixture().database.getAllAsync<{ content_hash: string }>(
    'SELECT content_hash FROM editor_v2_recovery_refs WHERE document_id = ? AND session_id = ? ORDER BY content_hash',
    [DOC, sessionId],
  );
  return rows.map((row) => row.content_hash);
}

describe('recovery copies', () => {
  it('refuses a recovery of a document without a stored draft and writes nothing', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    await expectRefusedUnchanged(database, () => store.writeEditorV2Recovery(recoveryOf('v2-1-a', T1)), 'DOCUMENT_REMOVED');
  });

  it('keeps each session\'s copy with the images of the draft and of the copy, newest first, until cleared', async () => {
    const { context, store } = fixture();
    const [kept, shown, drawn] = await Promise.all([1, 2, 3].map((n) => seedImageBytes(context, new Uint8Array([n]))));
    const original = plainDocument({ imageAttachmentIds: [kept] });
    await seedDocument(context, original);
    await store.saveEditorV2Draft(await firstDraft(original, 'Typed', { published: undefined, document: undefined }), null);

    const older = recoveryOf('v2-1-older', T1, { document: plainDocument({ imageAttachmentIds: [shown] }), snapshot: proseOf('x', 1, [drawn]) });
    const newer = recoveryOf('v2-2-newer', T2);
    await store.writeEditorV2Recovery(older);
    await store.writeEditorV2Recovery(newer);
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer, older]);
    expect(await sessionReferences('v2-1-older')).toEqual([kept, shown, drawn].sort());

    // Writing the same session again replaces its copy and its references.
    const rewritten = { ...older, createdAt: T0, snapshot: proseOf('y') };
    await store.writeEditorV2Recovery(rewritten);
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer, rewritten]);
    expect(await sessionReferences('v2-1-older')).toEqual([kept, shown].sort());

    await store.clearEditorV2Recovery(DOC, 'v2-1-older');
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer]);
    expect(await sessionReferences('v2-1-older')).toEqual([]);
    expect(await sessionReferences('v2-2-newer')).toEqual([kept]);
  });
});

describe('recovery copies in the journal beside the database', () => {
  const journalStore = () => new SqliteContentStore(fixture().database, REPLICA, DEVICE, openRecoveryJournal(new IDBFactory()));

  it('gives back every copy as it was written, short or long, in any script', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.string({ unit: fc.constantFrom('a', ' ', 'é', '한', '🙂', '\uD800', '\n', '"', '\\') }),
        fc.integer({ min: 0, max: 70_000 }),
        async (text, padding) => {
          const store = journalStore();
          // Copies of 64 KiB and more are kept as their UTF-8.
          const recovery = recoveryOf('v2-1-a', T1, { snapshot: proseOf(text + 'x'.repeat(padding)) });
          await store.writeEditorV2Recovery(recovery, 1);
          expect(JSON.stringify(await store.listEditorV2Recoveries(DOC))).toBe(JSON.stringify([recovery]));
        },
      ),
      { numRuns: 40 },
    );
  });

  it('writes a copy while a long save holds the database, and lists it with the database\'s, the newest of a session', async () => {
    const { context, database, store: databaseStore } = fixture();
    const store = journalStore();
    await seedDocument(context);
    await store.saveEditorV2Draft(await firstDraft(plainDocument(), 'Typed'), null);
    // A copy written before the journal existed, in the database.
    await databaseStore.writeEditorV2Recovery(recoveryOf('v2-0-old', T0, { document: plainDocument({ body: 'Old' }) }));

    let release = () => undefined as void;
    const held = database.withExclusiveTransactionAsync(() => new Promise<void>((resolve) => {
      release = resolve;
    }));
    await store.writeEditorV2Recovery(recoveryOf('v2-1-a', T1, { document: plainDocument({ body: 'While saving' }) }), 1);
    release();
    await held;

    const bodies = async () => (await store.listEditorV2Recoveries(DOC)).map((recovery) => recovery.document.body);
    await store.writeEditorV2Recovery(recoveryOf('v2-0-old', T2, { document: plainDocument({ body: 'Old, written again' }) }), 1);
    expect(await bodies()).toEqual(['Old, written again', 'While saving']);
    // The session's own clear after a save leaves the database's copies; a discard removes both.
    await store.clearEditorV2Recovery(DOC, 'v2-0-old', 1);
    expect(await bodies()).toEqual(['While saving', 'Old']);
    await store.clearEditorV2Recovery(DOC, 'v2-0-old');
    await store.clearEditorV2Recovery(DOC, 'v2-1-a');
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([]);
  });
});

describe('recovery copies written from the snapshot', () => {
  const journal = () => openRecoveryJournal(new IDBFactory());
  const storeOf = (kept: ReturnType<typeof journal>) => new SqliteContentStore(fixture().database, REPLICA, DEVICE, kept);
  const { body: _body, imageAttachmentIds: _pictures, ...fields } = plainDocument({ updatedAt: T1 });
  const copyOf = (snapshot: DraftProseSnapshot, more: Partial<EditorV2RecoveryCopy> = {}): EditorV2RecoveryCopy => ({
    sessionId: 'v2-1-a', documentId: DOC, baseRevision: 1, createdAt: T1, snapshot, fields, ...more,
  });
  // What the editor wrote before copies: the document a save projects from the snapshot, at the copy's time.
  const recoveryOf = (copy: EditorV2RecoveryCopy): EditorV2Recovery => {
    const { fields: _fields, ...kept } = copy;
    const document = projectDocument(plainDocument(), copy.snapshot, editedImageIds(copy.snapshot), T0);
    return { ...kept, document: { ...document, updatedAt: copy.fields.updatedAt } };
  };
  const paragraphsOf = (texts: readonly string[], images: readonly string[]): DraftProseSnapshot => ({
    schemaVersion: 1,
    revision: 1,
    doc: {
      type: 'doc',
      content: [
        ...texts.map((text) => (text === '' ? { type: 'paragraph' } : { type: 'paragraph', content: [{ type: 'text', text }] })),
        ...(images.length > 0
          ? [{ type: 'paragraph', content: images.map((hash) => ({ type: 'image', attrs: { src: `attachment:${hash}`, alt: '' } })) }]
          : []),
      ],
    },
  });

  it('reads a copy back as the recovery whose document a save would write from its snapshot', async () => {
    const text = fc.string({ unit: fc.constantFrom('a', ' ', '*', '_', '#', '[', ']', '\\', '`', 'é', '한', '🙂', '\uD800', '"', '\n') });
    await fc.assert(
      fc.asyncProperty(
        fc.array(text, { minLength: 1, maxLength: 4 }),
        fc.array(fc.constantFrom('a'.repeat(64), 'b'.repeat(64)), { maxLength: 2 }),
        fc.nat(),
        text,
        async (texts, images, at, typed) => {
          const first = copyOf(paragraphsOf(texts, images));
          // The next copy shares the blocks the writer did not touch, as the editor's snapshots do.
          const blocks = [...first.snapshot.doc.content];
          blocks[at % texts.length] = paragraphsOf([typed], []).doc.content[0];
          const next = copyOf({ ...first.snapshot, revision: 2, doc: { ...first.snapshot.doc, content: blocks } }, { createdAt: T2 });
          const store = storeOf(journal());
          await store.writeEditorV2Recovery(first, 1);
          expect(await store.listEditorV2Recoveries(DOC)).toEqual([recoveryOf(first)]);
          await store.writeEditorV2Recovery(next, 2);
          expect(await store.listEditorV2Recoveries(DOC)).toEqual([recoveryOf(next)]);
        },
      ),
      { numRuns: 40 },
    );
  });

  it.each([
    { name: 'a recovery as written before copies', record: () => JSON.stringify(recoveryOf(copyOf(proseOf('Whole')))), body: 'Whole' },
    { name: 'a copy', record: () => JSON.stringify(copyOf(proseOf('Copied'))), body: 'Copied' },
    { name: 'a copy as UTF-8', record: () => new TextEncoder().encode(JSON.stringify(copyOf(proseOf('Bytes')))), body: 'Bytes' },
    { name: 'no copy whose snapshot cannot be read', record: () => JSON.stringify(copyOf({ schemaVersion: 99, revision: 1, doc: { type: 'doc', content: [] } })), body: null },
    { name: 'no copy of another document', record: () => JSON.stringify(copyOf(proseOf('x'), { documentId: 'doc-2' })), body: null },
    { name: 'no copy filed under another session', record: () => JSON.stringify(copyOf(proseOf('x'), { sessionId: 'v2-9-z' })), body: null },
    { name: 'no copy without its fields', record: () => JSON.stringify({ ...copyOf(proseOf('x')), fields: undefined }), body: null },
  ])('lists $name from a journal row', async ({ record, body }) => {
    const kept = journal();
    await kept.put({ replicaKey: REPLICA, documentId: DOC, sessionId: 'v2-1-a', sequence: 1, record: record() });
    const listed = await storeOf(kept).listEditorV2Recoveries(DOC);
    expect(listed.map((recovery) => recovery.document.body)).toEqual(body === null ? [] : [body]);
  });

  it('refuses a copy whose fields are not a document\'s and writes nothing', async () => {
    const kept = journal();
    const broken = copyOf(proseOf('x'), { fields: { ...fields, bookId: '' } });
    await expect(storeOf(kept).writeEditorV2Recovery(broken, 1)).rejects.toThrow();
    expect(await kept.list(REPLICA, DOC)).toEqual([]);
  });

  it('keeps a copy in the database where there is no journal, with the images its snapshot shows', async () => {
    const { context, store } = fixture();
    const drawn = await seedImageBytes(context, new Uint8Array([7]));
    await seedDocument(context);
    await store.saveEditorV2Draft(await firstDraft(plainDocument(), 'Typed', { published: undefined, document: undefined }), null);
    const copy = copyOf(paragraphsOf(['Unsaved'], [drawn]));
    await store.writeEditorV2Recovery(copy);
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([recoveryOf(copy)]);
    expect(await sessionReferences('v2-1-a')).toEqual([drawn]);
  });
});
