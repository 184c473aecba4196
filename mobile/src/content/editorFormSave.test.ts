// The writing-type form saves over the real content store, on drafts as the prose editor makes them:
// the snapshot is what the Markdown reader imports from the stored body.
import { describe, expect, it } from 'vitest';
import { type DraftProseSnapshot, type EditorV2Draft, persistEditorV2Diary, persistEditorV2Scheduler } from '@/editor/drafts';
import { exportManuscript, importManuscript } from '@/editor/markdown';
import { type SchedulerModel, serializeDiary, serializeScheduler } from '@/formats';
import type { DocumentRecord } from '@/records';
import { hashJson, readSyncRecord } from '@/sync/store';
import { DOC, T1, plainDocument, seedDocument } from './editorTesting';
import { REPLICA, T0, useContentFixture } from './testing';

const fixture = useContentFixture();

// The prose snapshot the editor makes of a stored body, in the draft's own terms.
function imported(body: string): DraftProseSnapshot {
  const snapshot = importManuscript(body);
  return { ...snapshot, doc: { ...snapshot.doc, content: snapshot.doc.content ?? [] } };
}

// Stores `body` as a plain document, then the editor's first published draft of it; answers the document
// as the form editor loads it.
async function openedInEditor(body: string): Promise<DocumentRecord> {
  const { context, store } = fixture();
  const original = plainDocument({ body });
  await seedDocument(context, original);
  const draft: EditorV2Draft = {
    schemaVersion: 1,
    documentId: DOC,
    revision: 1,
    minReaderVersion: 2,
    minWriterVersion: 2,
    published: true,
    original,
    originalHash: await hashJson(original),
    snapshot: imported(body),
    document: { ...original, updatedAt: T1 },
  };
  await store.saveEditorV2Draft(draft, null, draft.document, T0);
  const loaded = await store.getDocument(DOC);
  expect(loaded).toMatchObject({ editorVersion: 2, updatedAt: T1 });
  return loaded as DocumentRecord;
}

// The stored document, its draft and its record agree with `saved`, and the draft writes the saved body.
async function expectStoredAs(saved: DocumentRecord, revision: number): Promise<void> {
  const { store, database } = fixture();
  const draft = await store.getEditorV2Draft(DOC);
  expect(draft?.revision).toBe(revision);
  expect(exportManuscript(draft?.snapshot)).toBe(saved.body);
  expect(await store.getDocument(DOC)).toEqual(saved);
  const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, DOC));
  expect(record?.entity.contentHash).toBe(await hashJson(record?.entity.payload));
  expect(JSON.stringify(record?.entity.payload)).not.toContain('editorVersion');
}

describe('form saves over the content store', () => {
  const schedule = (done: boolean[], extra: string[]): SchedulerModel => ({
    dates: ['2026-01-01'],
    tasks: done.map((isDone, index) => ({ id: `t${index}`, date: '2026-01-01', text: `task ${index}`, done: isDone })),
    extra,
  });

  it('ticks tasks of an imported scheduler twice in a row, keeping the prose editor\'s lines', async () => {
    const base = await openedInEditor(serializeScheduler(schedule([false, false], ['A free line'])));
    const first = await persistEditorV2Scheduler(fixture().store, base, { ...base, body: serializeScheduler(schedule([true, false], ['A free line'])) });
    expect(first).toMatchObject({ editorVersion: 2, body: serializeScheduler(schedule([true, false], ['A free line'])) });
    await expectStoredAs(first, 2);

    const second = await persistEditorV2Scheduler(fixture().store, first, { ...first, body: serializeScheduler(schedule([true, true], ['A free line'])) });
    await expectStoredAs(second, 3);
    await expect(
      persistEditorV2Scheduler(fixture().store, second, { ...second, body: serializeScheduler(schedule([true, true], ['Edited'])) }),
    ).rejects.toThrow('EDITOR_V2_PROSE_EDIT_REQUIRES_SURFACE');
  });

  it('saves an imported diary whose other day changed, keeping the shown day as the editor has it', async () => {
    const entries = (first: string) => [{ date: '2026-01-01', text: first }, { date: '2026-01-02', text: 'Second day' }];
    const base = await openedInEditor(serializeDiary({ entries: entries('First day') }));
    const content = (await fixture().store.getEditorV2Draft(DOC))?.snapshot.doc.content;
    const next = { ...base, body: serializeDiary({ entries: [{ date: '2026-01-01', text: 'First day' }, { date: '2026-01-02', text: 'Changed' }] }) };
    const saved = await persistEditorV2Diary(fixture().store, base, next);
    await expectStoredAs(saved, 2);
    expect((await fixture().store.getEditorV2Draft(DOC))?.snapshot.doc.content).toEqual(content);
  });
});
