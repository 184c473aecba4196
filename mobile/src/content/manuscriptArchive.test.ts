import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorV2Draft } from '@/editor/drafts';
import { type DocumentRecord, type ManuscriptSnapshot, documentPayload } from '@/records';
import { SYNC_KINDS, hashJson, readSyncRecord } from '@/sync/store';
import { writeDocument } from './documentWrite';
import { DOC, T1, expectRefusedUnchanged, firstDraft, plainDocument, proseOf, seedDocument } from './editorTesting';
import { REPLICA, T0, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();

// The clock stands before every document time, so each archive time is its document's time + 1 ms.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-01-01T00:00:00.000Z'));
});
afterEach(() => vi.useRealTimers());

const oneMsAfter = (time: string) => new Date(Date.parse(time) + 1).toISOString();

const versionOf = (more: Partial<ManuscriptSnapshot>): ManuscriptSnapshot => ({
  id: 'snapshot:stored', documentId: DOC, manuscriptId: DOC, stage: 0, title: 'Chapter', body: 'Archived text',
  imageAttachmentIds: [], createdAt: T0, ...more,
});

async function storeVersionRow(version: ManuscriptSnapshot): Promise<void> {
  await fixture().database.runAsync('INSERT INTO manuscript_snapshots (id, document_id, payload_json) VALUES (?, ?, ?)', [
    version.id, version.documentId, JSON.stringify(version),
  ]);
}

async function documentRecordPayload(): Promise<Record<string, unknown>> {
  const { database } = fixture();
  const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, DOC));
  return record?.entity.payload as Record<string, unknown>;
}

// A document whose record carries the editor's published draft; answers the document as the store hands
// it out (with its editorVersion), which is what the editor archives.
async function draftedDocument(): Promise<{ document: DocumentRecord; draft: EditorV2Draft }> {
  const { context, store } = fixture();
  await seedDocument(context);
  const draft = await firstDraft(plainDocument(), 'Typed');
  await store.saveEditorV2Draft(draft, null, draft.document, T0);
  const document = await store.getDocument(DOC);
  expect(document?.editorVersion).toBe(2);
  return { document: document as DocumentRecord, draft };
}

describe('archiving a manuscript version', () => {
  it('archives stage 0 as a version of stage 0 and moves the document to stage 1 based on it', async () => {
    const { context, store, database } = fixture();
    const image = await seedImageBytes(context);
    const document = plainDocument({ imageAttachmentIds: [image], blockLengths: [8] });
    await seedDocument(context, document);

    const { snapshot, document: next } = await store.archiveManuscript(document);
    const archivedAt = oneMsAfter(T0);
    expect(snapshot.id).toMatch(/^snapshot:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(Object.entries(snapshot)).toEqual([
      ['id', snapshot.id], ['documentId', DOC], ['manuscriptId', DOC], ['stage', 0], ['title', 'Chapter'], ['body', 'Original'],
      ['imageAttachmentIds', [image]], ['blockLengths', [8]], ['createdAt', archivedAt],
    ]);
    expect(next).toEqual({ ...document, manuscript: { manuscriptId: DOC, stage: 1, basedOnVersionId: snapshot.id }, updatedAt: archivedAt });

    expect(await store.listManuscriptSnapshots(DOC)).toEqual([snapshot]);
    expect(await database.getAllAsync('SELECT content_hash FROM document_attachments WHERE document_id = ?', [snapshot.id]))
      .toEqual([{ content_hash: image }]);
    const versionRecord = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, snapshot.id));
    expect(versionRecord).toMatchObject({
      pending: true, entity: { entityType: SYNC_KINDS.snapshot, payload: snapshot, createdAt: archivedAt, updatedAt: archivedAt },
    });
    expect(await database.getFirstAsync('SELECT updated_at FROM documents WHERE id = ?', [DOC])).toEqual({ updated_at: archivedAt });
    expect((await documentRecordPayload()).manuscript).toEqual(next.manuscript);

    // The next archive continues from the stored stage and names the version it was based on.
    const second = await store.archiveManuscript(next);
    expect(second.snapshot).toMatchObject({ stage: 1, parentVersionId: snapshot.id });
    expect(second.document.manuscript).toEqual({ manuscriptId: DOC, stage: 2, basedOnVersionId: second.snapshot.id });
  });

  it('gives the stage\'s name to the version and moves on unnamed, keeping the names of archived versions', async () => {
    const { context, store } = fixture();
    const archivedNames = { 'snapshot:old': 'First draft for Mia' };
    const document = plainDocument({
      manuscript: { manuscriptId: 'manuscript-7', stage: 3, name: 'Editor feedback', basedOnVersionId: 'snapshot:old', archivedNames },
    });
    await seedDocument(context, document);
    const { snapshot, document: next } = await store.archiveManuscript(document);
    expect(snapshot).toMatchObject({ manuscriptId: 'manuscript-7', stage: 3, name: 'Editor feedback', parentVersionId: 'snapshot:old' });
    expect(Object.entries(next.manuscript ?? {})).toEqual([
      ['manuscriptId', 'manuscript-7'], ['stage', 4], ['archivedNames', archivedNames], ['basedOnVersionId', snapshot.id],
    ]);
  });

  it('carries the draft along: its prose becomes the version\'s, and it follows the document to the next stage', async () => {
    const { store } = fixture();
    const { document, draft } = await draftedDocument();
    const { snapshot, document: next } = await store.archiveManuscript(document);
    expect(Object.keys(snapshot)[0]).toBe('prose');
    expect(snapshot.prose).toEqual(draft.snapshot);
    // The answer is a loaded document again; what is stored and synced never carries editorVersion.
    expect(next.editorVersion).toBe(2);
    const { editorVersion: _shown, ...stored } = next;
    expect(await store.getEditorV2Draft(DOC)).toEqual({ ...draft, revision: 2, document: stored });
    const { database } = fixture();
    const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, DOC));
    expect(record?.entity.payload).toEqual({ ...documentPayload(stored, { ...draft, revision: 2, document: stored }) });
    expect(record?.entity.contentHash).toBe(await hashJson(record?.entity.payload));
    expect(JSON.stringify(record?.entity.payload)).not.toContain('editorVersion');
    expect(await store.getDocument(DOC)).toEqual(next);

    // Restoring the archived version with its prose makes both the next text.
    const restoredProse = proseOf('Typed', 7);
    const restore = await store.archiveManuscript(next, snapshot.id, restoredProse);
    expect(restore.document).toMatchObject({ body: 'Typed', manuscript: { stage: 2, basedOnVersionId: snapshot.id } });
    const { editorVersion: _restoredShown, ...restoredStored } = restore.document;
    expect(await store.getEditorV2Draft(DOC)).toMatchObject({ revision: 3, snapshot: restoredProse, document: restoredStored });
  });

  it('restores a version: the current text is archived first, the version\'s text continues', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    const first = await store.archiveManuscript(plainDocument());
    const revised = { ...first.document, title: 'Revised title', body: 'Revised', blockLengths: [7], updatedAt: T1 };
    await database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, revised));

    const { snapshot, document } = await store.archiveManuscript(revised, first.snapshot.id);
    expect(snapshot).toMatchObject({ stage: 1, parentVersionId: first.snapshot.id, title: 'Revised title', body: 'Revised' });
    expect(document).toEqual({
      ...plainDocument(),
      manuscript: { manuscriptId: DOC, stage: 2, basedOnVersionId: first.snapshot.id },
      updatedAt: oneMsAfter(T1),
    });
    expect(await database.getFirstAsync('SELECT title, body FROM documents WHERE id = ?', [DOC])).toEqual({ title: 'Chapter', body: 'Original' });
    expect(await store.listManuscriptSnapshots(DOC)).toEqual([snapshot, first.snapshot]);
  });

  it.each<[string, () => Promise<[DocumentRecord, string?]>, string]>([
    ['a document whose text changed since it was loaded', async () => {
      await seedDocument(fixture().context);
      return [plainDocument({ body: 'Stale' })];
    }, 'MANUSCRIPT_CHANGED'],
    ['a document saved again since it was loaded', async () => {
      await seedDocument(fixture().context, plainDocument({ updatedAt: T1 }));
      return [plainDocument()];
    }, 'MANUSCRIPT_CHANGED'],
    ['a manuscript state other than the stored one', async () => {
      await seedDocument(fixture().context);
      return [plainDocument({ manuscript: { manuscriptId: DOC, stage: 1 } })];
    }, 'MANUSCRIPT_CHANGED'],
    ['a document in the trash', async () => {
      const { context, database } = fixture();
      await seedDocument(context);
      await database.runAsync('UPDATE documents SET deleted_at = ? WHERE id = ?', [T0, DOC]);
      return [plainDocument()];
    }, 'MANUSCRIPT_CHANGED'],
    ['a restore of a version of another manuscript', async () => {
      await seedDocument(fixture().context);
      await storeVersionRow(versionOf({ manuscriptId: 'other-manuscript' }));
      return [plainDocument(), 'snapshot:stored'];
    }, 'SNAPSHOT_NOT_FOUND'],
    ['a restore of a version of another document', async () => {
      await seedDocument(fixture().context);
      await storeVersionRow(versionOf({ documentId: 'doc-2' }));
      return [plainDocument(), 'snapshot:stored'];
    }, 'SNAPSHOT_NOT_FOUND'],
    ['a restore on a drafted document without the version\'s prose', async () => {
      const { document } = await draftedDocument();
      await storeVersionRow(versionOf({}));
      return [document, 'snapshot:stored'];
    }, 'EDITOR_V2_IMPORT_REQUIRED'],
    ['a restore of a version whose image was never stored here', async () => {
      await seedDocument(fixture().context);
      await storeVersionRow(versionOf({ imageAttachmentIds: ['ef'.repeat(32)] }));
      return [plainDocument(), 'snapshot:stored'];
    }, 'SNAPSHOT_ATTACHMENT_MISSING'],
  ])('refuses %s and writes nothing', async (_case, prepare, message) => {
    const { store, database } = fixture();
    const [document, snapshotId] = await prepare();
    await expectRefusedUnchanged(database, () => store.archiveManuscript(document, snapshotId), message);
  });
});

describe('listing manuscript versions', () => {
  it('lists higher stages first, then newer versions, then by id, and nothing for a trashed document', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    const stored = [
      versionOf({ id: 'snapshot:a', stage: 1, createdAt: T0 }),
      versionOf({ id: 'snapshot:b', stage: 2, createdAt: T0 }),
      versionOf({ id: 'snapshot:d', stage: 1, createdAt: T1 }),
      versionOf({ id: 'snapshot:c', stage: 1, createdAt: T1 }),
      versionOf({ id: 'snapshot:e', documentId: 'doc-2' }),
    ];
    for (const version of stored) await storeVersionRow(version);
    expect((await store.listManuscriptSnapshots(DOC)).map((version) => version.id))
      .toEqual(['snapshot:b', 'snapshot:c', 'snapshot:d', 'snapshot:a']);

    await database.runAsync('UPDATE documents SET deleted_at = ? WHERE id = ?', [T0, DOC]);
    expect(await store.listManuscriptSnapshots(DOC)).toEqual([]);
  });
});
