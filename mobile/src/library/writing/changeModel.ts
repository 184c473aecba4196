import type { FormChange, FormDocumentStore, FormModelBase } from '@/editor/autosave';
import {
  type CardDocument, type DiaryModel, emptyScheduler, emptyTimeline, parseCast, parseDiary, parseScheduler, parseTimeline, parseWorld,
  type SchedulerModel, serializeCast, serializeDiary, serializeScheduler, serializeTimeline, serializeWorld, type TimelineModel,
} from '@/formats';
import type { DocumentChange } from '@/content';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';

/** The store operation a guarded write goes through: a read and a write in one transaction. */
export interface GuardedWriteStore {
  saveDocumentChange(documentId: string, change: DocumentChange): Promise<DocumentRecord>;
}

/** A writing type's reader, writer and empty model, with the error a body it cannot read raises. */
export interface WritingTypeAdapter<Model> extends FormModelBase<Model> {
  readonly formatError: string;
}

// The tail of the chain of writes per store and document id.
const chains = new WeakMap<object, Map<string, Promise<unknown>>>();

/**
 * Runs `task` after every earlier task for the same store and document has settled (a failure does not
 * stop the next); the chain entry goes when its last task settles.
 */
export function queueDocumentWrite<T>(store: object, documentId: string, task: () => Promise<T>): Promise<T> {
  let perStore = chains.get(store);
  if (perStore === undefined) {
    perStore = new Map();
    chains.set(store, perStore);
  }
  const previous = perStore.get(documentId) ?? Promise.resolve();
  const run = previous.then(task, task);
  const tail = run.catch(() => undefined);
  perStore.set(documentId, tail);
  void tail.then(() => {
    if (perStore.get(documentId) === tail) perStore.delete(documentId);
  });
  return run;
}

// Body, title and book are what another writer may have changed under this one.
const changedElsewhere = (stored: DocumentRecord, expected: DocumentRecord) =>
  stored.body !== expected.body || stored.title !== expected.title || stored.bookId !== expected.bookId;

/**
 * The guarded write of a structured document: applies `update` to the stored model and saves it, failing
 * with "DOCUMENT_REMOVED", "EDIT_CHANGED_EXTERNALLY", "BOOK_NOT_FOUND" or the type's format error instead
 * of writing over what it did not read. The stored document is read inside the write's transaction, so a
 * save of another window can never fall between the check and the write; writes of this page to one
 * document run one after another.
 */
export function changeModel<Model>(
  store: GuardedWriteStore,
  base: DocumentRecord,
  update: (model: Model) => Model,
  adapter: WritingTypeAdapter<Model>,
  title?: string,
  allowMissing = false,
  expected?: DocumentRecord,
): Promise<DocumentRecord> {
  return queueDocumentWrite(store, base.id, () => store.saveDocumentChange(base.id, async (found, reader) => {
    if (found === undefined && !allowMissing) throw new Error('DOCUMENT_REMOVED');
    const stored = found ?? base;
    if (expected !== undefined && changedElsewhere(stored, expected)) throw new Error('EDIT_CHANGED_EXTERNALLY');
    if (!(await reader.hasBook(stored.bookId))) throw new Error('BOOK_NOT_FOUND');
    const model = adapter.read(stored.body);
    if (model == null && stored.body.trim() !== '') throw new Error(adapter.formatError);
    const { blockLengths: _dropped, editorVersion: _shown, ...rest } = stored;
    return {
      ...rest,
      body: adapter.write(update(model ?? adapter.empty())),
      title: title ?? stored.title,
      updatedAt: nextDocumentTimestamp(stored.updatedAt),
    };
  }));
}

/** The scheduler's reader, writer, empty model and format error. */
export const schedulerAdapter: WritingTypeAdapter<SchedulerModel> = {
  read: parseScheduler,
  write: serializeScheduler,
  empty: emptyScheduler,
  formatError: 'SCHEDULER_FORMAT_CHANGED',
};

/** The timeline's reader, writer, empty model and format error. */
export const timelineAdapter: WritingTypeAdapter<TimelineModel> = {
  read: parseTimeline,
  write: serializeTimeline,
  empty: emptyTimeline,
  formatError: 'TIMELINE_FORMAT_CHANGED',
};

/** The diary's reader, writer, empty model and format error. */
export const diaryAdapter: WritingTypeAdapter<DiaryModel> = {
  read: parseDiary,
  write: serializeDiary,
  empty: () => ({ version: 1, entries: [] }),
  formatError: 'DIARY_FORMAT_CHANGED',
};

/** The cast's reader, writer, empty model and format error. */
export const castAdapter: WritingTypeAdapter<CardDocument> = {
  read: parseCast,
  write: serializeCast,
  empty: () => ({ cards: [], extra: [] }),
  formatError: 'CAST_FORMAT_CHANGED',
};

/** The world's reader, writer, empty model and format error. */
export const worldAdapter: WritingTypeAdapter<CardDocument> = {
  read: parseWorld,
  write: serializeWorld,
  empty: () => ({ cards: [], extra: [] }),
  formatError: 'WORLD_FORMAT_CHANGED',
};

type Binding<Model> = (
  store: GuardedWriteStore,
  base: DocumentRecord,
  update: (model: Model) => Model,
  title?: string,
  allowMissing?: boolean,
  expected?: DocumentRecord,
) => Promise<DocumentRecord>;

const bind = <Model>(adapter: WritingTypeAdapter<Model>): Binding<Model> =>
  (store, base, update, title, allowMissing = false, expected) => changeModel(store, base, update, adapter, title, allowMissing, expected);

/** The guarded write bound to each structured format. */
export const changeScheduler: Binding<SchedulerModel> = bind(schedulerAdapter);
export const changeTimeline: Binding<TimelineModel> = bind(timelineAdapter);
export const changeDiary: Binding<DiaryModel> = bind(diaryAdapter);
export const changeCast: Binding<CardDocument> = bind(castAdapter);
export const changeWorld: Binding<CardDocument> = bind(worldAdapter);

// The editors' store type leaves out the guarded save; the application's store has it.
function guardedStore(store: FormDocumentStore): GuardedWriteStore {
  const candidate = store as FormDocumentStore & Partial<GuardedWriteStore>;
  if (typeof candidate.saveDocumentChange !== 'function') throw new Error('GUARDED_WRITE_UNAVAILABLE');
  return candidate as GuardedWriteStore;
}

/** A writing type's guarded write in the form the form-document saves call it. */
export function formChange<Model>(adapter: WritingTypeAdapter<Model>): FormChange<Model> {
  return (store, base, update, title, allowMissing, expected) =>
    changeModel(guardedStore(store), base, update, adapter, title, allowMissing, expected);
}
