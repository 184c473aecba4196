import { describe, expect, it } from 'vitest';
import { type SchedulerModel, serializeDiary, serializeScheduler } from '@/formats';
import type { DocumentRecord } from '@/records';
import { exportManuscript, importManuscript } from '@/editor/markdown';
import type { DraftProseSnapshot, EditorV2Draft } from './editorDraft';
import { type EditorDraftStore, persistEditorV2Diary, persistEditorV2Scheduler } from './formSave';

const TIME = '2026-01-01T00:00:00.000Z';
const HASH = 'a'.repeat(64);
const IMAGE = 'b'.repeat(64);

// The prose snapshot the editor makes of a stored body, in the draft's own terms.
function imported(body: string): DraftProseSnapshot {
  const snapshot = importManuscript(body);
  return { ...snapshot, doc: { ...snapshot.doc, content: snapshot.doc.content ?? [] } };
}

const document = (body: string, more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: 'd1',
  bookId: 'b1',
  title: 'T',
  body,
  imageAttachmentIds: [IMAGE],
  createdAt: TIME,
  updatedAt: TIME,
  ...more,
});

const draftFor = (stored: DocumentRecord, template: Record<string, unknown>, more: Partial<EditorV2Draft> = {}): EditorV2Draft => ({
  schemaVersion: 1,
  documentId: 'd1',
  revision: 4,
  minReaderVersion: 2,
  minWriterVersion: 2,
  published: true,
  original: stored,
  originalHash: HASH,
  snapshot: {
    schemaVersion: 1,
    revision: 9,
    doc: {
      type: 'doc',
      attrs: { template, annotations: { n1: 'note' } },
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'rich two', marks: [{ type: 'strong' }] }] }],
    },
  },
  document: { ...stored, editorVersion: 2 },
  ...more,
});

/** In-memory store standing in for the content store, with its revision check. */
class MemoryStore implements EditorDraftStore {
  saves: { draft: EditorV2Draft; expected: number | null; published?: DocumentRecord; updatedAt?: string }[] = [];
  constructor(
    public stored: DocumentRecord | undefined,
    public draft: EditorV2Draft | undefined,
  ) {}
  async getDocument() {
    return this.stored;
  }
  async getEditorV2Draft() {
    return this.draft;
  }
  async saveEditorV2Draft(draft: EditorV2Draft, expected: number | null, published?: DocumentRecord, updatedAt?: string) {
    if (expected !== (this.draft?.revision ?? null)) throw new Error('EDITOR_V2_DRAFT_CONFLICT');
    this.saves.push({ draft, expected, published, updatedAt });
    this.draft = draft;
    if (published) this.stored = published;
  }
}

const diaryBody = (one: string, two?: string) =>
  serializeDiary({ entries: [{ date: '2026-01-01', text: one }, ...(two !== undefined ? [{ date: '2026-01-02', text: two }] : [])] });

function diarySetup() {
  const stored = document(diaryBody('one', 'two'));
  const template = {
    version: 1,
    kind: 'diary',
    date: '2026-01-02',
    diary: { version: 1, entries: [] },
    diaryRich: { '2026-01-01': { content: [], annotations: {} }, '2026-01-02': { content: [], annotations: {} } },
  };
  return { stored, store: new MemoryStore(stored, draftFor(stored, template)) };
}

describe('diary form save', () => {
  it('keeps the shown day rich when another day changes', async () => {
    const { stored, store } = diarySetup();
    const next = { ...document(diaryBody('ONE', 'two'), { imageAttachmentIds: [] }), title: 'New title' };
    const saved = await persistEditorV2Diary(store, stored, next);
    expect(saved).toMatchObject({ title: 'New title', body: next.body, editorVersion: 2, imageAttachmentIds: [IMAGE] });
    expect(Date.parse(saved.updatedAt)).toBeGreaterThan(Date.parse(TIME));
    const [save] = store.saves;
    // What is published and kept in the draft never carries the loaded-only editorVersion.
    const { editorVersion: _shown, ...published } = saved;
    expect(save).toMatchObject({ expected: 4, published, updatedAt: TIME });
    expect(save.published).not.toHaveProperty('editorVersion');
    expect(save.draft).toMatchObject({ revision: 5, document: published, published: true });
    const doc = save.draft.snapshot.doc;
    expect(save.draft.snapshot.revision).toBe(10);
    expect(doc.content).toEqual(draftFor(stored, {}).snapshot.doc.content);
    expect(doc.attrs).toMatchObject({
      annotations: { n1: 'note' },
      template: { date: '2026-01-02', diary: { version: 1, entries: [{ date: '2026-01-01', text: 'ONE' }, { date: '2026-01-02', text: 'two' }] } },
    });
    expect(Object.keys((doc.attrs!.template as { diaryRich: object }).diaryRich)).toEqual(['2026-01-02']);
  });

  it.each([
    ['an edit of the shown day', diaryBody('one', 'TWO'), 'TWO'],
    ['the shown day removed', diaryBody('one'), ''],
  ])('replaces the shown day by its plain text after %s', async (_, body, source) => {
    const { stored, store } = diarySetup();
    await persistEditorV2Diary(store, stored, document(body));
    const doc = store.saves[0].draft.snapshot.doc;
    expect(doc.content).toEqual([{ type: 'preserved_source', attrs: { source } }]);
    expect(doc.attrs!.annotations).toEqual({});
    expect(Object.keys((doc.attrs!.template as { diaryRich: object }).diaryRich)).toEqual(['2026-01-01']);
  });

  it('saves twice in a row, each over the previous save', async () => {
    const { stored, store } = diarySetup();
    const first = await persistEditorV2Diary(store, stored, document(diaryBody('a', 'two')));
    const second = await persistEditorV2Diary(store, first, document(diaryBody('b', 'two')));
    expect(store.saves.map((s) => s.draft.revision)).toEqual([5, 6]);
    expect(Date.parse(second.updatedAt)).toBeGreaterThan(Date.parse(first.updatedAt));
  });

  type Setup = ReturnType<typeof diarySetup>;
  it.each<[string, (s: Setup) => [EditorDraftStore, DocumentRecord, DocumentRecord], string]>([
    ['a store without draft saving', ({ stored }) => [{ getDocument: async () => stored }, stored, stored], 'EDITOR_V2_STORAGE_UNAVAILABLE'],
    ['a missing draft', ({ stored, store }) => ((store.draft = undefined), [store, stored, stored]), 'EDITOR_V2_STORAGE_UNAVAILABLE'],
    ['a missing document', ({ stored, store }) => ((store.stored = undefined), [store, stored, stored]), 'EDITOR_V2_STORAGE_UNAVAILABLE'],
    ['a broken draft', ({ stored, store }) => ((store.draft = { ...store.draft!, originalHash: 'x' }), [store, stored, stored]), 'INVALID_EDITOR_V2_DRAFT'],
    ['an unpublished draft', ({ stored, store }) => ((store.draft = { ...store.draft!, published: undefined }), [store, stored, stored]), 'DOCUMENT_EDIT_CONFLICT'],
    ['a stored document changed meanwhile', ({ stored, store }) => [store, { ...stored, updatedAt: '2025-12-31T00:00:00.000Z' }, stored], 'DOCUMENT_EDIT_CONFLICT'],
    ['a draft document changed meanwhile', ({ stored, store }) => ((store.draft = { ...store.draft!, document: { ...stored, updatedAt: '2026-02-01T00:00:00.000Z' } }), [store, stored, stored]), 'DOCUMENT_EDIT_CONFLICT'],
    ['a new body that is not a diary', ({ stored, store }) => [store, stored, document('plain')], 'INVALID_EDITOR_V2_TEMPLATE'],
    ['a new body with a repeated date', ({ stored, store }) => [store, stored, document(`${diaryBody('a').split('\n')[0]}\n{"version":1,"entries":[{"date":"2026-01-01","text":"a"},{"date":"2026-01-01","text":"b"}]}`)], 'INVALID_EDITOR_V2_TEMPLATE'],
    ['a scheduler template', ({ stored, store }) => ((store.draft = draftFor(stored, { version: 1, kind: 'scheduler', extra: [] })), [store, stored, stored]), 'INVALID_EDITOR_V2_TEMPLATE'],
    ['a snapshot of another schema', ({ stored, store }) => ((store.draft = { ...store.draft!, snapshot: { ...store.draft!.snapshot, schemaVersion: 2 } }), [store, stored, stored]), 'INVALID_EDITOR_V2_TEMPLATE'],
  ])('fails for %s and stores nothing', async (_, arrange, code) => {
    const setup = diarySetup();
    const [store, base, next] = arrange(setup);
    await expect(persistEditorV2Diary(store, base, next)).rejects.toThrow(new Error(code));
    expect(setup.store.saves).toEqual([]);
  });
});

describe('scheduler form save', () => {
  const model = (done: boolean, extra: string[]): SchedulerModel => ({
    dates: ['2026-01-01'],
    tasks: [{ id: 't1', date: '2026-01-01', text: 'task', done }],
    extra,
  });
  // The draft the prose editor makes when it opens the document: its snapshot is what the reader imports.
  function schedulerSetup(extra = ['free line']) {
    const stored = document(serializeScheduler(model(false, extra)));
    const snapshot = imported(stored.body);
    return { stored, store: new MemoryStore(stored, draftFor(stored, {}, { snapshot })) };
  }
  const templateOf = (draft: EditorV2Draft) => draft.snapshot.doc.attrs!.template as Record<string, unknown>;

  it('saves a ticked task on an imported draft; the draft still writes the saved body', async () => {
    const { stored, store } = schedulerSetup();
    const content = store.draft!.snapshot.doc.content;
    const template = templateOf(store.draft!);
    const next = document(serializeScheduler(model(true, ['free line'])));
    const saved = await persistEditorV2Scheduler(store, stored, next);
    const { draft } = store.saves[0];
    expect(saved).toMatchObject({ body: next.body, editorVersion: 2 });
    expect(draft.document).toEqual({ ...saved, editorVersion: undefined });
    expect(draft.snapshot.revision).toBe(1);
    expect(draft.snapshot.doc.content).toBe(content);
    expect(templateOf(draft)).toEqual({ ...template, scheduler: model(true, []) });
    expect(exportManuscript(draft.snapshot)).toBe(saved.body);
  });

  it('keeps extra lines that the template itself holds ahead of the editor\'s lines', async () => {
    const { store: heldOnly } = schedulerSetup(['held line']);
    const { stored, store } = schedulerSetup(['held line', 'free line']);
    // The template holds "held line"; the editor's paragraph holds "free line".
    const snapshot = heldOnly.draft!.snapshot;
    const template = templateOf(heldOnly.draft!) as { scheduler: SchedulerModel };
    const held = { ...template, scheduler: { ...template.scheduler, extra: ['held line'] } };
    store.draft = draftFor(stored, {}, {
      snapshot: { ...snapshot, doc: { ...snapshot.doc, attrs: { ...snapshot.doc.attrs, template: held }, content: imported('free line').doc.content } },
    });
    expect(exportManuscript(store.draft.snapshot)).toBe(stored.body);
    const saved = await persistEditorV2Scheduler(store, stored, document(serializeScheduler(model(true, ['held line', 'free line']))));
    expect((templateOf(store.saves[0].draft) as { scheduler: SchedulerModel }).scheduler.extra).toEqual(['held line']);
    expect(exportManuscript(store.saves[0].draft.snapshot)).toBe(saved.body);
  });

  it.each<[string, string, ((template: Record<string, unknown>) => Record<string, unknown>) | undefined, string]>([
    ['a changed free line', serializeScheduler(model(true, ['edited line'])), undefined, 'EDITOR_V2_PROSE_EDIT_REQUIRES_SURFACE'],
    ['a body that is not a scheduler', 'plain', undefined, 'EDITOR_V2_PROSE_EDIT_REQUIRES_SURFACE'],
    ['a template whose scheduler has no extra lines', serializeScheduler(model(true, ['free line'])),
      (template) => ({ ...template, scheduler: { dates: [], tasks: [] } }), 'INVALID_EDITOR_V2_TEMPLATE'],
    ['a template without a scheduler', serializeScheduler(model(true, ['free line'])),
      ({ scheduler: _scheduler, ...template }) => ({ ...template, extra: [] }), 'INVALID_EDITOR_V2_TEMPLATE'],
    ['a diary template', serializeScheduler(model(true, ['free line'])),
      (template) => ({ ...template, kind: 'diary' }), 'INVALID_EDITOR_V2_TEMPLATE'],
  ])('fails for %s', async (_, body, change, code) => {
    const { stored, store } = schedulerSetup();
    if (change) {
      const snapshot = store.draft!.snapshot;
      const template = change(templateOf(store.draft!));
      store.draft = { ...store.draft!, snapshot: { ...snapshot, doc: { ...snapshot.doc, attrs: { ...snapshot.doc.attrs, template } } } };
    }
    await expect(persistEditorV2Scheduler(store, stored, document(body))).rejects.toThrow(new Error(code));
    expect(store.saves).toEqual([]);
  });
});
