import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SqliteContentStore } from '@/content/SqliteContentStore';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { DEVICE, REPLICA, T0, useContentFixture } from '@/content/testing';
import { openRecoveryJournal } from '@/database';
import type { EditorV2Draft } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { readEditorEntry, restoreEditorRecovery } from './editorEntry';
import { controllerOf, failDraftUpdates, paragraphs } from './fixtures/manuscriptTesting';
import { ManuscriptController } from './manuscriptController';
import { defaultManuscriptServices } from './manuscriptServices';
import { prepareProseManuscript } from './prepareProseManuscript';
import { type SnapshotProjection, projectSnapshot } from './snapshotProjection';
import { snapshotProjector } from './snapshotProjector';

const fixture = useContentFixture();
const OPEN = { isNew: false, deferCreation: false, synchronize: true } as const;
const STORAGE_FULL = "Your device's storage is full, so your writing could not be saved. Free up some space; saving resumes on its own and nothing you wrote is lost.";
const CONFLICT_NOTICE = 'This document changed on another device or window. Your current edits are kept as a recovery draft.';

beforeEach(() => {
  // The clock stands before the stored times: every time written must still come after the last one.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: new Date('2026-02-01T00:00:00.000Z') });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function openDraft(document: DocumentRecord = plainDocument({ body: 'Start' })): Promise<EditorV2Draft> {
  await seedDocument(fixture().context, document);
  return prepareProseManuscript(fixture().store, document, OPEN);
}

const storedBody = async () => (await fixture().store.getDocument('doc-1'))?.body;
const recoveries = () => fixture().store.listEditorV2Recoveries('doc-1');

/** Records when each draft save reaches the store. */
function timeSaves(): number[] {
  const times: number[] = [];
  const save = fixture().store.saveEditorV2Draft.bind(fixture().store);
  vi.spyOn(fixture().store, 'saveEditorV2Draft').mockImplementation((...args) => {
    times.push(Date.now());
    return save(...args);
  });
  return times;
}

describe('saving checkpoints', () => {
  it('stores a checkpoint at once as the next revision, with a later time, and leaves no recovery behind', async () => {
    const draft = await openDraft();
    const controller = controllerOf(fixture(), draft);
    await controller.onCheckpoint(paragraphs(['Hello', 'second paragraph'], 4));
    expect(await storedBody()).toBe('Hello\n\nsecond paragraph');
    const stored = await fixture().store.getEditorV2Draft('doc-1');
    expect(stored).toMatchObject({ revision: 2, snapshot: { revision: 4 }, document: { updatedAt: '2026-03-01T09:30:00.001Z' } });
    expect(controller.getView()).toMatchObject({ phase: 'saved', synchronized: true, persisted: true, stats: { characters: 23, words: 3 } });
    await vi.advanceTimersByTimeAsync(0);
    expect(await recoveries()).toEqual([]);
  });

  it('takes the first checkpoint of a reopened document although its editor counts revisions from the start again', async () => {
    const draft = await openDraft();
    const first = controllerOf(fixture(), draft);
    await first.onCheckpoint(paragraphs(['Typed a lot'], 500));
    const reopened = controllerOf(fixture(), (await fixture().store.getEditorV2Draft('doc-1'))!);
    await reopened.onCheckpoint(paragraphs(['Typed a lot, then more'], 1));
    expect(await storedBody()).toBe('Typed a lot, then more');
    // A checkpoint that is not newer than the last one is not saved again.
    await reopened.onCheckpoint(paragraphs(['stale'], 1));
    expect(await storedBody()).toBe('Typed a lot, then more');
  });

  it('saves a title change 600 ms after the last one and at most 1000 ms after the first', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    const times = timeSaves();
    const start = Date.now();
    await controller.updateMetadata({ title: 'T' });
    await vi.advanceTimersByTimeAsync(400);
    await controller.updateMetadata({ title: 'Ti' });
    await vi.advanceTimersByTimeAsync(400);
    await controller.updateMetadata({ title: 'Tit' });
    await vi.advanceTimersByTimeAsync(200);
    await controller.save();
    expect(times.map((at) => at - start)).toEqual([1000]);
    expect(await fixture().store.getDocument('doc-1')).toMatchObject({ title: 'Tit', body: 'Start' });
    // The same value again changes nothing.
    await controller.updateMetadata({ title: 'Tit' });
    await vi.advanceTimersByTimeAsync(2000);
    expect(times).toHaveLength(1);
  });
});

describe('a writer who keeps typing while checkpoints are projected', () => {
  // A save goes through the content store's database: milliseconds on an idle machine, seconds on a busy
  // one, past the one second vi.waitFor gives by default.
  const STORE_SETTLES = { timeout: 15_000 };

  it('has each finished projection saved and projects only the newest of those that waited', async () => {
    // Projections answer when the test says, as a busy worker does.
    const asked: { revision: number; answer: (projection: SnapshotProjection) => void }[] = [];
    vi.spyOn(snapshotProjector, 'project').mockImplementation((snapshot) => new Promise((resolve) => {
      asked.push({ revision: (snapshot as { revision: number }).revision, answer: resolve });
    }));
    const answer = async (index: number, texts: string[]) => {
      asked[index].answer(projectSnapshot(paragraphs(texts, asked[index].revision)));
      await vi.advanceTimersByTimeAsync(0);
    };
    const controller = controllerOf(fixture(), await openDraft());
    const saved: Promise<void>[] = [];
    saved.push(controller.onCheckpoint(paragraphs(['One'], 1)));
    await vi.advanceTimersByTimeAsync(0);
    saved.push(controller.onCheckpoint(paragraphs(['One two'], 2)));
    saved.push(controller.onCheckpoint(paragraphs(['One two three'], 3)));
    await vi.advanceTimersByTimeAsync(0);
    expect(asked.map((one) => one.revision)).toEqual([1]);

    await answer(0, ['One']);
    await vi.waitFor(async () => expect(await storedBody()).toBe('One'), STORE_SETTLES);
    // The checkpoints that waited go as one: the newest.
    expect(asked.map((one) => one.revision)).toEqual([1, 3]);
    saved.push(controller.onCheckpoint(paragraphs(['One two three four'], 4)));
    await answer(1, ['One two three']);
    await vi.waitFor(async () => expect(await storedBody()).toBe('One two three'), STORE_SETTLES);
    await answer(2, ['One two three four']);
    await Promise.all(saved);
    expect(await storedBody()).toBe('One two three four');
    expect(asked.map((one) => one.revision)).toEqual([1, 3, 4]);
    expect(controller.getView().phase).toBe('saved');

    // The screen goes while one checkpoint is in the worker and a newer one waits: both are kept.
    void controller.onCheckpoint(paragraphs(['Five'], 5));
    await vi.advanceTimersByTimeAsync(0);
    void controller.onCheckpoint(paragraphs(['Five six'], 6));
    const closed = controller.detach();
    await answer(3, ['Five']);
    await vi.waitFor(() => expect(asked).toHaveLength(5), STORE_SETTLES);
    await answer(4, ['Five six']);
    await closed;
    expect(await storedBody()).toBe('Five six');
    expect(await recoveries()).toEqual([]);
  });
});

describe('a recovery copy while the store is slow to answer', () => {
  it('is written at once while the save still waits, and the save lands after it', async () => {
    // Looking the store up reads the library's identity, which waits behind a long save: five seconds here,
    // for every lookup after the first.
    let lookups = 0;
    const controller = new ManuscriptController(await openDraft(), {
      store: async () => {
        lookups += 1;
        if (lookups > 1) await new Promise((resolve) => setTimeout(resolve, 5_000));
        return fixture().store;
      },
      services: defaultManuscriptServices,
      translate: (key) => key,
    });
    controller.attach();
    const saved = controller.onCheckpoint(paragraphs(['Hello'], 1));
    await vi.advanceTimersByTimeAsync(100);
    const later = controller.onCheckpoint(paragraphs(['Hello there'], 2));
    await vi.advanceTimersByTimeAsync(100);
    expect((await recoveries()).map((recovery) => recovery.document.body)).toEqual(['Hello there']);
    expect(await storedBody()).toBe('Start');

    // Each later lookup takes its five seconds of the clock; the database works meanwhile.
    let settled = false;
    const both = Promise.all([saved, later]).finally(() => {
      settled = true;
    });
    for (let step = 0; step < 1_000 && !settled; step += 1) {
      await vi.advanceTimersByTimeAsync(500);
      await new Promise((resolve) => setImmediate(resolve));
    }
    await both;
    expect(await storedBody()).toBe('Hello there');
    await vi.advanceTimersByTimeAsync(0);
    expect(await recoveries()).toEqual([]);
  });
});

describe('a recovery copy of a checkpoint still being projected', () => {
  it('is in the journal before the projection ends, holds the newest text through an older save, and goes with its own', async () => {
    const asked: { revision: number; answer: (projection: SnapshotProjection) => void }[] = [];
    vi.spyOn(snapshotProjector, 'project').mockImplementation((snapshot) => new Promise((resolve) => {
      asked.push({ revision: (snapshot as { revision: number }).revision, answer: resolve });
    }));
    const store = new SqliteContentStore(fixture().database, REPLICA, DEVICE, openRecoveryJournal(new IDBFactory()));
    const controller = new ManuscriptController(await openDraft(), { store: async () => store, services: defaultManuscriptServices, translate: (key) => key });
    controller.attach();
    const kept = async () => (await store.listEditorV2Recoveries('doc-1')).map((recovery) => [recovery.document.title, recovery.document.body]);

    const saved = controller.onCheckpoint(paragraphs(['Typed', 'on'], 1));
    await vi.advanceTimersByTimeAsync(0);
    await vi.waitFor(async () => expect(await kept()).toEqual([['Chapter', 'Typed\n\non']]));
    expect(asked).toHaveLength(1);

    // A title changed meanwhile is saved with the text last projected; the copy keeps the newer text, with the title.
    await controller.updateMetadata({ title: 'Renamed' });
    await vi.advanceTimersByTimeAsync(1_000);
    await vi.waitFor(async () => expect(await fixture().store.getDocument('doc-1')).toMatchObject({ title: 'Renamed', body: 'Start' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(await kept()).toEqual([['Renamed', 'Typed\n\non']]);

    // Once the checkpoint's own save lands, its copy goes.
    asked[0].answer(projectSnapshot(paragraphs(['Typed', 'on'], 1)));
    await saved;
    await vi.advanceTimersByTimeAsync(0);
    expect(await storedBody()).toBe('Typed\n\non');
    expect(await kept()).toEqual([]);
  });
});

describe('a new document', () => {
  it('is never stored while nothing is typed or retitled, and is stored by its first title', async () => {
    await seedDocument(fixture().context, plainDocument({ id: 'other' }));
    const document = plainDocument({ id: 'doc-new', body: '', title: '' });
    const draft = await prepareProseManuscript(fixture().store, document, { ...OPEN, isNew: true, deferCreation: true });
    const untouched = controllerOf(fixture(), draft);
    expect(untouched.getView()).toMatchObject({ persisted: false, synchronized: true });
    await untouched.detach();
    await vi.advanceTimersByTimeAsync(5000);
    expect(await fixture().store.getDocument('doc-new')).toBeUndefined();
    expect(await fixture().store.getEditorV2Draft('doc-new')).toBeUndefined();

    const titled = controllerOf(fixture(), draft);
    await titled.updateMetadata({ title: 'A beginning' });
    expect(await fixture().store.getDocument('doc-new')).toMatchObject({ title: 'A beginning', editorVersion: 2 });
    expect(await fixture().store.getEditorV2Draft('doc-new')).toMatchObject({ revision: 1, published: true });
    expect(titled.getView().persisted).toBe(true);
  });
});

describe('a failed save', () => {
  it('keeps the text in a recovery record, never says "saved", and the recovery stores it when restored', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    await failDraftUpdates(fixture(), true);
    await expect(controller.onCheckpoint(paragraphs(['Hello'], 1))).rejects.toThrow('database or disk is full');
    // Told at the first failed write, in the application's own words for a full disk.
    expect(controller.getView()).toMatchObject({ phase: 'error', conflict: false, storageFull: true, notice: STORAGE_FULL });
    await vi.advanceTimersByTimeAsync(0);
    expect(await storedBody()).toBe('Start');
    const [kept] = await recoveries();
    expect(kept).toMatchObject({ sessionId: controller.sessionId, baseRevision: 1, document: { body: 'Hello' } });

    // Typing on keeps failing and keeps the newest text in the same record.
    await expect(controller.onCheckpoint(paragraphs(['Hello again'], 2))).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(0);
    expect((await recoveries()).map((recovery) => recovery.document.body)).toEqual(['Hello again']);
    expect(controller.getView().phase).toBe('error');

    // The window closed; the next opening finds the recovery and the writer restores it.
    await controller.detach();
    await failDraftUpdates(fixture(), false);
    const entry = await readEditorEntry(fixture().store, (await fixture().store.getDocument('doc-1'))!);
    expect(entry.recoveries.map((recovery) => recovery.document.body)).toEqual(['Hello again']);
    const restored = await restoreEditorRecovery(fixture().store, entry.draft!, entry.recoveries[0]);
    expect(restored).toMatchObject({ kind: 'restored', draft: { revision: 2 } });
    expect(await storedBody()).toBe('Hello again');
    expect(await recoveries()).toEqual([]);
  });

  it('saves again at the next checkpoint once the store works', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    await failDraftUpdates(fixture(), true);
    await expect(controller.onCheckpoint(paragraphs(['Hel'], 1))).rejects.toThrow();
    expect(controller.getView()).toMatchObject({ storageFull: true, notice: STORAGE_FULL });
    await failDraftUpdates(fixture(), false);
    await controller.onCheckpoint(paragraphs(['Hello'], 2));
    expect(controller.getView()).toMatchObject({ phase: 'saved', storageFull: false, notice: '' });
    expect(await storedBody()).toBe('Hello');
    await vi.advanceTimersByTimeAsync(0);
    expect(await recoveries()).toEqual([]);
  });
});

describe('two windows on one document', () => {
  it('gives the later save the conflict and loses neither text', async () => {
    const draft = await openDraft();
    const left = controllerOf(fixture(), draft);
    const right = controllerOf(fixture(), draft);
    const held = right.sessionId;
    await left.onCheckpoint(paragraphs(['Left window text'], 1));
    await expect(right.onCheckpoint(paragraphs(['Right window text'], 1))).rejects.toThrow('EDITOR_V2_DRAFT_CONFLICT');
    expect(right.getView()).toMatchObject({ conflict: true, notice: CONFLICT_NOTICE });
    await vi.advanceTimersByTimeAsync(0);
    expect(await storedBody()).toBe('Left window text');
    expect((await recoveries()).map((recovery) => [recovery.sessionId, recovery.document.body])).toEqual([
      [held, 'Right window text'],
    ]);

    // Restoring over a draft that moved on again refuses and keeps the recovery.
    const entry = await readEditorEntry(fixture().store, (await fixture().store.getDocument('doc-1'))!);
    await left.onCheckpoint(paragraphs(['Left window, later'], 2));
    expect(await restoreEditorRecovery(fixture().store, entry.draft!, entry.recoveries[0])).toMatchObject({
      kind: 'conflict', stored: { revision: 3 },
    });
    expect(await recoveries()).toHaveLength(1);

    // Restored against the current draft, the right window's text becomes the next revision.
    const fresh = await readEditorEntry(fixture().store, (await fixture().store.getDocument('doc-1'))!);
    await restoreEditorRecovery(fixture().store, fresh.draft!, fresh.recoveries[0]);
    expect(await storedBody()).toBe('Right window text');
    expect((await fixture().store.getEditorV2Draft('doc-1'))?.revision).toBe(4);
  });

  it('goes on from the stored text after a conflict; the editor that showed the older text only adds to its recovery', async () => {
    const draft = await openDraft();
    const left = controllerOf(fixture(), draft);
    const right = controllerOf(fixture(), draft);
    const held = right.sessionId;
    await left.onCheckpoint(paragraphs(['Left window text'], 1));
    await expect(right.onCheckpoint(paragraphs(['Right window text'], 1), 0)).rejects.toThrow('EDITOR_V2_DRAFT_CONFLICT');
    await right.save();
    expect(right.getView()).toMatchObject({ generation: 1, conflict: true, notice: CONFLICT_NOTICE });
    expect(right.currentDocument().body).toBe('Left window text');
    expect(right.sessionId).not.toBe(held);

    await right.onCheckpoint(paragraphs(['Right window, typed on'], 2), 0);
    expect(await storedBody()).toBe('Left window text');
    await right.onCheckpoint(paragraphs(['Left window text', 'and the right window goes on'], 1), 1);
    await vi.advanceTimersByTimeAsync(0);
    expect(await storedBody()).toBe('Left window text\n\nand the right window goes on');
    expect(right.getView()).toMatchObject({ phase: 'saved', conflict: true });
    expect((await recoveries()).map((recovery) => [recovery.sessionId, recovery.document.body])).toEqual([
      [held, 'Right window, typed on'],
    ]);
  });

  it('keeps a reviewed snapshot as a recovery whatever the edit session holds', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    await controller.keepRecovery(paragraphs(['Reviewed'], 9));
    expect((await recoveries()).map((recovery) => recovery.document.body)).toEqual(['Reviewed']);
  });
});

describe('adoption, names and versions', () => {
  it('publishes a local-only draft into the library when adopted', async () => {
    const document = plainDocument({ body: 'Local' });
    await seedDocument(fixture().context, document);
    const local = await prepareProseManuscript(fixture().store, document, { ...OPEN, synchronize: false });
    const controller = controllerOf(fixture(), local);
    await controller.onCheckpoint(paragraphs(['Only here'], 1));
    expect(await storedBody()).toBe('Local');
    expect(controller.getView().synchronized).toBe(false);
    await controller.adopt();
    expect(await storedBody()).toBe('Only here');
    expect(controller.getView().synchronized).toBe(true);
    expect(await fixture().store.getEditorV2Draft('doc-1')).toMatchObject({ published: true, revision: 3 });
  });

  it('stores a normalised manuscript name, refuses to archive a local draft, and archives a published one', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    await controller.renameManuscript(`  ${'ab'.repeat(60)}  `);
    expect((await fixture().store.getDocument('doc-1'))?.manuscript).toEqual({ manuscriptId: 'doc-1', stage: 0, name: 'ab'.repeat(50) });
    await controller.onCheckpoint(paragraphs(['Version one'], 1));
    const shown = await controller.archive('First draft');
    expect(shown).toMatchObject({ revision: 1 });
    const [version] = await fixture().store.listManuscriptSnapshots('doc-1');
    expect(version).toMatchObject({ stage: 0, name: 'First draft', body: 'Version one' });
    expect((await fixture().store.getDocument('doc-1'))?.manuscript).toMatchObject({ stage: 1, basedOnVersionId: version.id });

    // Editing on and restoring the version brings its text back as the next revision.
    await controller.onCheckpoint(paragraphs(['Version two'], 2));
    const restored = await controller.restoreVersion(version, async () => undefined);
    expect(restored.doc.content).toMatchObject([{ content: [{ text: 'Version one' }] }]);
    expect(await storedBody()).toBe('Version one');

    const document = plainDocument({ id: 'doc-2', body: 'Local' });
    await seedDocument(fixture().context, document);
    const local = controllerOf(fixture(), await prepareProseManuscript(fixture().store, document, { ...OPEN, synchronize: false }));
    await expect(local.archive('x')).rejects.toThrow('EDITOR_V2_ADOPTION_REQUIRED');
  });
});

describe('hand-offs', () => {
  it('copies and pastes through the clipboard service and exports the projection under the current title', async () => {
    const copied: string[] = [];
    const exported: [string, DocumentRecord][] = [];
    const controller = controllerOf(fixture(), await openDraft(), {
      readClipboardText: async () => 'from the clipboard',
      copyText: async (text) => {
        copied.push(text);
      },
      exportDocument: async (format, document) => {
        exported.push([format, document]);
        return 'saved';
      },
    });
    expect(await controller.clipboard('paste', '')).toBe('from the clipboard');
    expect(await controller.clipboard('copy', 'chosen words')).toBeNull();
    expect(copied).toEqual(['chosen words']);
    await controller.updateMetadata({ title: 'For export' });
    await controller.exportCurrent('markdown', paragraphs(['Exported text'], 3));
    expect(exported).toEqual([['markdown', expect.objectContaining({ title: 'For export', body: 'Exported text' })]]);
    await expect(controllerOf(fixture(), (await fixture().store.getEditorV2Draft('doc-1'))!).exportCurrent('pdf', paragraphs(['x'], 1)))
      .rejects.toThrow('EXPORT_UNAVAILABLE');
  });

  it('answers the time of the current projection and the current document', async () => {
    const controller = controllerOf(fixture(), await openDraft());
    await controller.onCheckpoint(paragraphs(['Now'], 1));
    expect(controller.currentDocumentInfo()).toEqual({ bookId: 'book-1', updatedAt: '2026-03-01T09:30:00.001Z' });
    expect(controller.currentDocument()).toMatchObject({ body: 'Now', blockLengths: [3], updatedAt: '2026-03-01T09:30:00.001Z' });
    expect(T0 < controller.currentDocumentInfo().updatedAt).toBe(true);
  });
});
