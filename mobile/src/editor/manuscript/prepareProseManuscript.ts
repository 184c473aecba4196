import { type EditorV2Draft, assertEditorV2Draft, ensure, proseSnapshotReferences } from '@/editor/drafts';
import { emptyProseTemplate } from '@/editor/markdown';
import type { ProseTemplateKind } from '@/editor/prose/templates';
import type { DocumentRecord } from '@/records';
import { sha256Hex } from '@/storage/randomness';
import { withListedPictures } from './attachmentParagraphs';
import { checkedSnapshot, snapshotOfBody } from './checkedSnapshot';
import { distinctIds, projectDocument } from './documentProjection';
import { type ManuscriptDraft, type ManuscriptStore, draftSave } from './manuscriptStore';
import { reconcilePublishedProse } from './reconcilePublishedProse';

/** How a draft is prepared for a document. */
export interface PrepareOptions {
  /** The document is not stored yet. */
  readonly isNew: boolean;
  /** With `isNew`: nothing is written until the first save; the draft comes back transient. */
  readonly deferCreation: boolean;
  /** The draft is published: its projection is written into the library and synced. */
  readonly synchronize: boolean;
  /** For a blank body: the template kind the new draft starts with. */
  readonly template?: ProseTemplateKind;
}

async function storedDraft(store: ManuscriptStore, documentId: string): Promise<EditorV2Draft | undefined> {
  const draft = await store.getEditorV2Draft?.(documentId);
  if (draft === undefined) return undefined;
  assertEditorV2Draft(draft);
  ensure(draft.documentId === documentId, 'INVALID_EDITOR_V2_DRAFT');
  checkedSnapshot(draft.snapshot);
  return draft;
}

// The document's body as a snapshot, with a template for a blank body and a paragraph for each listed
// picture the body does not show.
function firstSnapshot(document: DocumentRecord, template: ProseTemplateKind | undefined) {
  let snapshot = snapshotOfBody(document.body);
  if (template !== undefined && document.body.trim() === '') {
    snapshot = { ...snapshot, doc: { ...snapshot.doc, attrs: { ...snapshot.doc.attrs, template: { ...emptyProseTemplate(), kind: template } } } };
  }
  return checkedSnapshot(withListedPictures(snapshot, document.imageAttachmentIds, 'import-legacy-image-'));
}

/**
 * The draft to edit a document through: the stored one brought up to date, else a new draft of the body
 * (revision 1, published when synchronising) that is saved at once, or, for a new document whose creation
 * is deferred, kept transient. The new draft of a stored document is saved beside it without writing the
 * document's record: its first save does that. Another window that created the same draft first wins; its
 * draft is answered.
 */
export async function prepareProseManuscript(
  store: ManuscriptStore,
  document: DocumentRecord,
  options: PrepareOptions,
): Promise<ManuscriptDraft> {
  const existing = await storedDraft(store, document.id);
  if (existing !== undefined) return reconcilePublishedProse(store, existing, document);
  const save = draftSave(store);

  const snapshot = firstSnapshot(document, options.template);
  // A stored document keeps its record as it is: the draft's projection is the document itself until the
  // writer changes something, so opening writes nothing that syncs. A new document gets its projection now.
  const projection = options.isNew
    ? projectDocument(
      { ...document, editorVersion: 2 },
      snapshot,
      () => distinctIds(document.imageAttachmentIds, proseSnapshotReferences(snapshot)),
      document.updatedAt,
    )
    : { ...document, editorVersion: 2 as const };
  const draft: EditorV2Draft = {
    schemaVersion: 1,
    minReaderVersion: 2,
    minWriterVersion: 2,
    documentId: document.id,
    revision: 1,
    original: document,
    // The hash is over the JSON text of the record in its own key order, as the store checks it.
    originalHash: await sha256Hex(JSON.stringify(document)),
    snapshot,
    ...(options.synchronize ? { published: true as const } : {}),
    document: projection,
  };
  if (options.isNew && options.deferCreation) return { ...draft, transient: true };

  try {
    const publish = options.synchronize && options.isNew;
    await save(draft, null, publish ? projection : undefined, publish ? document.updatedAt : undefined, options.isNew ? document : undefined);
    return draft;
  } catch (error) {
    if (!(error instanceof Error) || error.message !== 'EDITOR_V2_DRAFT_CONFLICT') throw error;
    const winner = await store.getEditorV2Draft?.(document.id);
    if (winner === undefined || winner.originalHash !== draft.originalHash) throw error;
    assertEditorV2Draft(winner);
    return winner;
  }
}
