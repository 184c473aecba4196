import { type FormChange, type FormDocument, type FormModelAdapter, modelAdapter } from '@/editor/autosave';
import { formChange, type WritingTypeAdapter } from './changeModel';
import { keepDocumentCopy } from './createDocument';

/** The translation area of a structured document's save texts: "<type>.saved", "<type>.saving", "<type>.error". */
export type SessionKeys = 'diary' | 'world' | 'cast' | 'timeline' | 'scheduler';

/** The status key of a structured document: its error, else saving while a change is pending, else saved. */
export function sessionStatusKey(type: SessionKeys, form: Pick<FormDocument<unknown>, 'error' | 'conflict' | 'busy'>): string {
  if (form.error || form.conflict) return `${type}.error`;
  return form.busy ? `${type}.saving` : `${type}.saved`;
}

/**
 * A writing type's model bound to its guarded write, for the form document of every screen that edits it;
 * a writer's version that meets a document changed elsewhere is kept as a copy.
 */
export function writingFormAdapter<Model>(type: WritingTypeAdapter<Model>, allowMissing = false): FormModelAdapter<Model> {
  const change: FormChange<Model> = formChange(type);
  return modelAdapter(type, change, allowMissing, keepDocumentCopy);
}

/** A change that is saved at once: it stays applied when the save fails, and the failure is thrown to the caller. */
export function saveAtOnce<Model>(form: Pick<FormDocument<Model>, 'change' | 'flush'>) {
  return async (update: (model: Model) => Model): Promise<void> => {
    form.change(update);
    if (!(await form.flush())) throw new Error('SAVE_FAILED');
  };
}
