import type { DraftProseSnapshot, EditorV2Draft } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { withListedPictures } from './attachmentParagraphs';
import { checkedSnapshot, snapshotOfBody, storedTree } from './checkedSnapshot';
import { draftSave, type ManuscriptStore } from './manuscriptStore';
import { reconcileSourceDocument } from './reconcileSourceDocument';

function sameLibraryFields(stored: DocumentRecord, projection: DocumentRecord): boolean {
  return (
    stored.body === projection.body &&
    stored.title === projection.title &&
    stored.bookId === projection.bookId &&
    stored.updatedAt === projection.updatedAt &&
    JSON.stringify(stored.imageAttachmentIds) === JSON.stringify(projection.imageAttachmentIds)
  );
}

// The stored body read afresh, with the draft's block ids and picture widths carried over.
function rereadBody(draft: EditorV2Draft, stored: DocumentRecord): DraftProseSnapshot {
  const read = withListedPictures(snapshotOfBody(stored.body), stored.imageAttachmentIds, 'legacy-attachment-');
  const doc = reconcileSourceDocument(storedTree(draft.snapshot), storedTree(read));
  return checkedSnapshot({ ...read, revision: draft.snapshot.revision + 1, doc });
}

/**
 * Brings a published draft up to date with its stored document: when the document moved on elsewhere, the
 * draft takes it as its projection (and a changed body or picture list as a new snapshot) and is saved as
 * the next revision. A draft that is not published, or whose document did not move, comes back unchanged.
 */
export async function reconcilePublishedProse(
  store: ManuscriptStore,
  draft: EditorV2Draft,
  document: DocumentRecord,
): Promise<EditorV2Draft> {
  const projection = draft.document;
  if (draft.published !== true || projection === undefined) return draft;
  const stored = store.getDocument !== undefined ? await store.getDocument(draft.documentId) : document;
  if (stored === undefined) throw new Error('DOCUMENT_REMOVED');
  if (sameLibraryFields(stored, projection)) return draft;
  const save = draftSave(store);
  const textChanged =
    stored.body !== projection.body || JSON.stringify(stored.imageAttachmentIds) !== JSON.stringify(projection.imageAttachmentIds);
  const next: EditorV2Draft = {
    ...draft,
    revision: draft.revision + 1,
    snapshot: textChanged ? rereadBody(draft, stored) : draft.snapshot,
    document: { ...stored, editorVersion: 2 },
  };
  // The stored document already is the projection, so none is written.
  await save(next, draft.revision);
  return next;
}
