import { persistEditorV2Diary, persistEditorV2Scheduler } from '@/editor/drafts';
import type { EditorContentStore } from '@/editor/editorContent';
import { parseDiary } from '@/formats';
import type { DocumentRecord } from '@/records';

/** How a structured writing type reads and writes its model in a document body. */
export interface FormModelBase<Model> {
  read(body: string): Model | null | undefined;
  write(model: Model): string;
  empty(): Model;
}

/** The content store operations the structured editors save and move documents through. */
export type FormDocumentStore = EditorContentStore;

/**
 * A writing type's guarded write: applies `update` to the stored model and saves, failing rather than
 * overwriting when the stored document is no longer `expected`. The screens hand in their type's binding.
 */
export type FormChange<Model> = (
  store: FormDocumentStore,
  base: DocumentRecord,
  update: (model: Model) => Model,
  title: string | undefined,
  allowMissing: boolean,
  expected?: DocumentRecord,
) => Promise<DocumentRecord>;

/** A writing type's model with the save that the form document controller calls. */
export interface FormModelAdapter<Model> extends FormModelBase<Model> {
  /** Saves `next` over `lastStored` (the document this editor last stored or loaded) and answers it as stored. */
  persist(store: FormDocumentStore, lastStored: DocumentRecord, next: DocumentRecord): Promise<DocumentRecord>;
  /** Stores `document` as a new document beside the original, for edits the original can no longer take. */
  keepCopy?(store: FormDocumentStore, document: DocumentRecord): Promise<DocumentRecord>;
}

/** Stores a document as a new one in the same book; the editors that can keep a copy hand this in. */
export type KeepCopy = (store: FormDocumentStore, document: DocumentRecord) => Promise<DocumentRecord>;

/**
 * Binds a writing type's model to its saves: a document that carries an editor draft is saved through the
 * diary or scheduler form save, which keep the draft in step; any other through the type's guarded write.
 */
export function modelAdapter<Model>(
  base: FormModelBase<Model>,
  change: FormChange<Model>,
  allowBlank = false,
  keepCopy?: KeepCopy,
): FormModelAdapter<Model> {
  return {
    keepCopy,
    read: (body) => base.read(body),
    write: (model) => base.write(model),
    empty: () => base.empty(),
    persist(store, lastStored, next) {
      if (lastStored.editorVersion === 2) {
        return parseDiary(next.body) ? persistEditorV2Diary(store, lastStored, next) : persistEditorV2Scheduler(store, lastStored, next);
      }
      const model = base.read(next.body) ?? base.empty();
      const title = next.title !== lastStored.title ? next.title : undefined;
      const allowMissing = allowBlank || lastStored.body.trim() === '';
      return change(store, lastStored, () => model, title, allowMissing, lastStored);
    },
  };
}
