// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqliteContentStore } from '@/content';
import { BOOK, plainDocument, seedDocument } from '@/content/editorTesting';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { prepareProseManuscript } from '@/editor/manuscript';
import { type DiaryModel, parseDiary, serializeDiary } from '@/formats';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';
import { diagnosticsStorage } from '@/storage/stores';
import { DocumentRecoveryBuffer } from './documentRecoveryBuffer';
import { FormDocumentController } from './formDocument';
import { type FormChange, type FormModelAdapter, type FormModelBase, modelAdapter } from './modelAdapter';

// A small writing type for the tests: a list, one "- " line per item.
const list: FormModelBase<string[]> = {
  read: (body) => (body === '' ? [] : body.split('\n').every((line) => line.startsWith('- ')) ? body.split('\n').map((line) => line.slice(2)) : null),
  write: (items) => items.map((item) => `- ${item}`).join('\n'),
  empty: () => [],
};

/**
 * The guarded write of a writing type as the structured screens bring it: reads the stored document,
 * refuses one that changed since `expected`, applies the update and saves with the next timestamp.
 */
function guardedWrite<Model>(base: FormModelBase<Model>): FormChange<Model> {
  return async (store, from, update, title, allowMissing, expected) => {
    const stored = await store.getDocument(from.id);
    if (stored === undefined && !allowMissing) throw new Error('DOCUMENT_REMOVED');
    const current = stored ?? from;
    const moved = stored !== undefined && expected !== undefined &&
      (stored.body !== expected.body || stored.title !== expected.title || stored.bookId !== expected.bookId);
    if (moved) throw new Error('EDIT_CHANGED_EXTERNALLY');
    const { blockLengths: _lengths, editorVersion: _version, ...fields } = current;
    const next: DocumentRecord = {
      ...fields,
      title: title ?? current.title,
      body: base.write(update(base.read(current.body) ?? base.empty())),
      updatedAt: nextDocumentTimestamp(current.updatedAt),
    };
    await (store as SqliteContentStore).saveDocument(next);
    return next;
  };
}

const KEY = 'tavrin.diagnostics.document-recovery.doc-1';
const fixture = useContentFixture();
const groceries = () => plainDocument({ title: 'Groceries', body: '- milk' });
let interacting = false;

function controllerFor<Model = string[]>(
  document: DocumentRecord,
  adapter: FormModelAdapter<Model> = modelAdapter(list, guardedWrite(list)) as unknown as FormModelAdapter<Model>,
): FormDocumentController<Model> {
  return new FormDocumentController(document, adapter, {
    store: async () => fixture().store,
    buffer: new DocumentRecoveryBuffer(diagnosticsStorage),
    interacting: () => interacting,
  });
}

/** Makes every write of a document row fail inside SQLite, as a full disk would. */
async function failDocumentWrites(on: boolean): Promise<void> {
  await fixture().database.execAsync(
    on
      ? "CREATE TEMP TRIGGER full_disk BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"
      : 'DROP TRIGGER full_disk',
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: new Date('2026-03-05T12:00:00.000Z') });
  interacting = false;
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('form document controller', () => {
  it('stores an edit 600 ms after it with a later time, even with the clock behind, and drops its copy', async () => {
    await seedDocument(fixture().context, groceries());
    vi.setSystemTime(new Date('2026-02-01T00:00:00.000Z'));
    const form = controllerFor(groceries());
    await form.attach();
    form.change((items) => [...items, 'eggs']);
    expect(form.getState()).toMatchObject({ busy: true, data: ['milk', 'eggs'], error: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(JSON.parse(localStorage.getItem(KEY) ?? '{}').body).toBe('- milk\n- eggs');

    await vi.advanceTimersByTimeAsync(599);
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe('- milk');
    await vi.advanceTimersByTimeAsync(1);
    expect(await form.flush()).toBe(true);
    const stored = await fixture().store.getDocument('doc-1');
    expect(stored).toMatchObject({ body: '- milk\n- eggs', updatedAt: '2026-03-01T09:30:00.001Z' });
    expect(form.getState()).toMatchObject({ busy: false, error: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('keeps a failed edit in the buffer, says so, and recovers it at the next opening', async () => {
    await seedDocument(fixture().context, groceries());
    await failDocumentWrites(true);
    const form = controllerFor(groceries());
    await form.attach();
    form.change((items) => [...items, 'bread']);
    await vi.advanceTimersByTimeAsync(600);
    expect(await form.flush()).toBe(false);
    expect(form.getState()).toMatchObject({ busy: false, error: true });
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe('- milk');
    expect(JSON.parse(localStorage.getItem(KEY) ?? '{}').body).toBe('- milk\n- bread');

    // The window went away with the edit unsaved; the next opening finds the copy newer than the document.
    await failDocumentWrites(false);
    const reopened = controllerFor((await fixture().store.getDocument('doc-1')) as DocumentRecord);
    await reopened.attach();
    expect(reopened.getState()).toMatchObject({ ready: true, data: ['milk', 'bread'], busy: true });
    await vi.advanceTimersByTimeAsync(600);
    expect(await reopened.flush()).toBe(true);
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe('- milk\n- bread');
    await vi.advanceTimersByTimeAsync(0);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    ['older than the stored document', '2026-02-28T00:00:00.000Z', '- milk'],
    ['unreadable as the writing type', '2026-03-03T00:00:00.000Z', 'not a list'],
  ])('ignores a buffered copy %s', async (_case, updatedAt, body) => {
    await seedDocument(fixture().context, groceries());
    localStorage.setItem(KEY, JSON.stringify({ ...groceries(), body, updatedAt }));
    const form = controllerFor(groceries());
    await form.attach();
    expect(form.getState()).toMatchObject({ ready: true, data: ['milk'], busy: false, error: false });
  });

  it('keeps an edit made while a save runs recoverable although the store stamps that save later', async () => {
    await seedDocument(fixture().context, groceries());
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const write = guardedWrite(list);
    let calls = 0;
    // The first save waits, is stored, and then the disk fills up, so the second edit is never stored.
    const slowWrite: FormChange<string[]> = async (...args) => {
      calls += 1;
      if (calls > 1) return write(...args);
      await held;
      const stored = await write(...args);
      await failDocumentWrites(true);
      return stored;
    };
    const form = controllerFor(groceries(), modelAdapter(list, slowWrite));
    await form.attach();
    form.change((items) => [...items, 'first']);
    await vi.advanceTimersByTimeAsync(600);
    form.change((items) => [...items, 'second']);
    // The store takes its time: the first save is stamped well after the second edit was made.
    vi.setSystemTime(Date.now() + 5000);
    release();
    expect(await form.flush()).toBe(false);
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe('- milk\n- first');
    await vi.advanceTimersByTimeAsync(0);

    // The window goes before the second edit is stored.
    await failDocumentWrites(false);
    const reopened = controllerFor((await fixture().store.getDocument('doc-1')) as DocumentRecord);
    await reopened.attach();
    expect(reopened.getState().data).toEqual(['milk', 'first', 'second']);
  });

  it.each([
    { case: 'an idle screen takes it', unsaved: false, inField: false, body: '- milk\n- from elsewhere', conflict: false },
    { case: 'unsaved edits make it a conflict', unsaved: true, inField: false, body: '- milk\n- mine', conflict: true },
    { case: 'a writer in a field makes it a conflict', unsaved: false, inField: true, body: '- milk', conflict: true },
  ])('a document changed outside: $case', async ({ unsaved, inField, body, conflict }) => {
    await seedDocument(fixture().context, groceries());
    const form = controllerFor(groceries());
    await form.attach();
    if (unsaved) form.change((items) => [...items, 'mine']);
    interacting = inField;
    form.receive({ ...groceries(), body: '- milk\n- from elsewhere', updatedAt: '2026-03-04T00:00:00.000Z' });
    expect(form.getState()).toMatchObject({ document: { body }, conflict, error: conflict });
  });

  it('moves a stored document after flushing, at a later time', async () => {
    await seedDocument(fixture().context, groceries());
    await seedBook(fixture().context, 'book-2');
    vi.setSystemTime(new Date('2026-01-01T00:00:00.000Z'));
    const form = controllerFor(groceries());
    await form.attach();
    form.change((items) => [...items, 'tea']);
    expect(await form.move('book-2')).toBe(true);
    const stored = await fixture().store.getDocument('doc-1');
    expect(stored).toMatchObject({ bookId: 'book-2', body: '- milk\n- tea' });
    expect(stored!.updatedAt > T0).toBe(true);
    expect(form.getState().document).toMatchObject({ bookId: 'book-2', updatedAt: stored!.updatedAt });

    await failDocumentWrites(true);
    form.change((items) => [...items, 'sugar']);
    expect(await form.move(BOOK)).toBe(false);
    expect(form.getState().error).toBe(true);
  });

  it('saves a diary the prose editor owns through the diary form save, keeping the draft in step', async () => {
    const diary = (entries: DiaryModel['entries']) => serializeDiary({ entries });
    const diaryBase: FormModelBase<DiaryModel> = { read: parseDiary, write: serializeDiary, empty: () => ({ version: 1, entries: [] }) };
    const refuse: FormChange<DiaryModel> = () => Promise.reject(new Error('the guarded write must not be used'));
    await seedDocument(fixture().context, plainDocument({ body: diary([{ date: '2026-03-01', text: 'Rain.' }]) }));
    const draft = await prepareProseManuscript(fixture().store, (await fixture().store.getDocument('doc-1'))!, { isNew: false, deferCreation: false, synchronize: true });
    // The prose editor owns the document once it has saved it.
    const projection = { ...draft.document!, updatedAt: nextDocumentTimestamp(draft.document!.updatedAt) };
    await fixture().store.saveEditorV2Draft({ ...draft, revision: 2, document: projection }, 1, projection, draft.document!.updatedAt);
    const opened = (await fixture().store.getDocument('doc-1'))!;
    expect(opened.editorVersion).toBe(2);

    const form = controllerFor(opened, modelAdapter(diaryBase, refuse));
    await form.attach();
    form.change((model) => ({ ...model, entries: [...model.entries, { date: '2026-03-02', text: 'Sun.' }] }));
    await vi.advanceTimersByTimeAsync(600);
    expect(await form.flush()).toBe(true);
    const stored = await fixture().store.getDocument('doc-1');
    expect(parseDiary(stored!.body)?.entries.map((entry) => entry.text)).toEqual(['Rain.', 'Sun.']);
    expect((await fixture().store.getEditorV2Draft('doc-1'))?.revision).toBe(3);
  });
});
