import { type EditorV2Draft, ensure } from '@/editor/drafts';
import type { EditorContentStore } from '@/editor/editorContent';

/**
 * The content store operations the manuscript editor uses; even reading documents is optional (the
 * document at hand then stands for the stored one).
 */
export type ManuscriptStore = Omit<EditorContentStore, 'getDocument'> & Partial<Pick<EditorContentStore, 'getDocument'>>;

/** A draft as the editor holds it: a draft of a document not stored yet is `transient` and never stored with the flag. */
export type ManuscriptDraft = EditorV2Draft & { readonly transient?: true };

/** The store's draft save, bound; "EDITOR_V2_STORAGE_UNAVAILABLE" when the store cannot save drafts. */
export function draftSave(store: ManuscriptStore): NonNullable<ManuscriptStore['saveEditorV2Draft']> {
  const save = store.saveEditorV2Draft?.bind(store);
  ensure(save !== undefined, 'EDITOR_V2_STORAGE_UNAVAILABLE');
  return save;
}

/** The draft without the transient flag, as it is stored. */
export function storedForm(draft: ManuscriptDraft): EditorV2Draft {
  const { transient: _transient, ...stored } = draft;
  return stored;
}

/** The time of the draft's projection, else of its original: what the next `updatedAt` must follow. */
export function projectionTime(draft: EditorV2Draft): string {
  return draft.document?.updatedAt ?? draft.original.updatedAt;
}
