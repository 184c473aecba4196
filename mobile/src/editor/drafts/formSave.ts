import { type DiaryModel, type SchedulerModel, parseDiary, parseScheduler } from '@/formats';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';
import { isRecord } from '@/records/checks';
import { type DraftProseSnapshot, type EditorV2Draft, assertEditorV2Draft } from './editorDraft';
import { ensure } from './editorErrors';

/**
 * The content store operations a form save needs (the content store offers them all); the draft
 * operations are optional because a store may not offer them.
 */
export interface EditorDraftStore {
  getDocument(documentId: string): Promise<DocumentRecord | undefined>;
  getEditorV2Draft?(documentId: string): Promise<EditorV2Draft | undefined>;
  saveEditorV2Draft?(
    draft: EditorV2Draft,
    expectedRevision: number | null,
    publishedDocument?: DocumentRecord,
    expectedUpdatedAt?: string,
  ): Promise<void>;
}

type SaveDraft = NonNullable<EditorDraftStore['saveEditorV2Draft']>;

interface FormSaveContext {
  readonly stored: DocumentRecord;
  readonly draft: EditorV2Draft;
  readonly save: SaveDraft;
}

// Steps shared by both form saves: read, check the draft, and make sure nothing moved meanwhile.
async function loadForFormSave(store: EditorDraftStore, base: DocumentRecord): Promise<FormSaveContext> {
  const getDraft = store.getEditorV2Draft?.bind(store);
  const save = store.saveEditorV2Draft?.bind(store);
  ensure(getDraft !== undefined && save !== undefined, 'EDITOR_V2_STORAGE_UNAVAILABLE');
  const [stored, draft] = await Promise.all([store.getDocument(base.id), getDraft(base.id)]);
  ensure(stored !== undefined && draft !== undefined, 'EDITOR_V2_STORAGE_UNAVAILABLE');
  assertEditorV2Draft(draft);
  ensure(
    draft.published === true && stored.updatedAt === base.updatedAt && draft.document?.updatedAt === base.updatedAt,
    'DOCUMENT_EDIT_CONFLICT',
  );
  return { stored, draft, save };
}

function templateOf(snapshot: DraftProseSnapshot, kind: string): Record<string, unknown> | undefined {
  const template = snapshot.doc?.attrs?.template;
  const fits =
    snapshot.schemaVersion === 1 &&
    Number.isInteger(snapshot.revision) &&
    Array.isArray(snapshot.doc?.content) &&
    isRecord(template) &&
    template.version === 1 &&
    template.kind === kind;
  return fits ? (template as Record<string, unknown>) : undefined;
}

// The document as published and kept in the draft. `editorVersion` only describes a loaded document, so
// it is added to the answer but never stored or synced.
function publishedDocument(next: DocumentRecord, stored: DocumentRecord): DocumentRecord {
  const { editorVersion: _shown, ...fields } = next;
  return {
    ...fields,
    imageAttachmentIds: stored.imageAttachmentIds,
    updatedAt: nextDocumentTimestamp(stored.updatedAt),
  };
}

async function saveFormDraft(
  { stored, draft, save }: FormSaveContext,
  document: DocumentRecord,
  snapshot: DraftProseSnapshot,
): Promise<DocumentRecord> {
  const nextDraft: EditorV2Draft = { ...draft, revision: draft.revision + 1, document, snapshot };
  await save(nextDraft, draft.revision, document, stored.updatedAt);
  return { ...document, editorVersion: 2 };
}

function entryText(diary: DiaryModel, date: unknown): string | undefined {
  return diary.entries.find((entry) => entry.date === date)?.text;
}

/**
 * Saves a diary edited in its form over a document whose draft the prose editor owns. The shown
 * day keeps the editor's formatted content unless the form changed that day's text.
 */
export async function persistEditorV2Diary(
  store: EditorDraftStore,
  base: DocumentRecord,
  next: DocumentRecord,
): Promise<DocumentRecord> {
  const context = await loadForFormSave(store, base);
  const storedDiary = parseDiary(context.stored.body);
  const nextDiary = parseDiary(next.body);
  const snapshot = context.draft.snapshot;
  const template = templateOf(snapshot, 'diary');
  ensure(storedDiary !== undefined && nextDiary !== undefined && template !== undefined, 'INVALID_EDITOR_V2_TEMPLATE');
  const unchanged = (date: unknown) => entryText(storedDiary, date) === entryText(nextDiary, date);
  const document = publishedDocument(next, context.stored);
  const shownUnchanged = unchanged(template.date);
  const attrs = snapshot.doc.attrs ?? {};
  const rich = isRecord(template.diaryRich)
    ? { diaryRich: Object.fromEntries(Object.entries(template.diaryRich).filter(([date]) => unchanged(date))) }
    : {};
  const nextSnapshot: DraftProseSnapshot = {
    ...snapshot,
    revision: snapshot.revision + 1,
    doc: {
      ...snapshot.doc,
      attrs: {
        ...attrs,
        template: { ...template, diary: nextDiary, ...rich },
        annotations: shownUnchanged ? attrs.annotations : {},
      },
      content: shownUnchanged
        ? snapshot.doc.content
        : [{ type: 'preserved_source', attrs: { source: entryText(nextDiary, template.date) ?? '' } }],
    },
  };
  return saveFormDraft(context, document, nextSnapshot);
}

/**
 * Saves a scheduler edited in its form over a document whose draft the prose editor owns. Only
 * task changes are allowed: the free lines belong to the prose editor.
 */
export async function persistEditorV2Scheduler(
  store: EditorDraftStore,
  base: DocumentRecord,
  next: DocumentRecord,
): Promise<DocumentRecord> {
  const context = await loadForFormSave(store, base);
  const storedScheduler = parseScheduler(context.stored.body);
  const nextScheduler = parseScheduler(next.body);
  ensure(
    storedScheduler !== undefined &&
      nextScheduler !== undefined &&
      JSON.stringify(storedScheduler.extra) === JSON.stringify(nextScheduler.extra),
    'EDITOR_V2_PROSE_EDIT_REQUIRES_SURFACE',
  );
  const snapshot = context.draft.snapshot;
  const template = templateOf(snapshot, 'scheduler');
  // The template's extra lines are its scheduler's: the reader keeps them there (emptied), and the
  // prose editor's own lines follow them when the body is written.
  const extra = isRecord(template?.scheduler) ? template.scheduler.extra : undefined;
  ensure(template !== undefined && Array.isArray(extra), 'INVALID_EDITOR_V2_TEMPLATE');
  const scheduler: SchedulerModel = { ...nextScheduler, extra: extra as string[] };
  const nextSnapshot: DraftProseSnapshot = {
    ...snapshot,
    revision: snapshot.revision + 1,
    doc: { ...snapshot.doc, attrs: { ...snapshot.doc.attrs, template: { ...template, scheduler } } },
  };
  return saveFormDraft(context, publishedDocument(next, context.stored), nextSnapshot);
}
