import { useState } from 'react';
import { type FormDocument, useFormDocument } from '@/editor/autosave';
import { type WritingTypeAdapter, writingFormAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { useDraftLocation } from './useDraftLocation';

/**
 * The form document of a structured session bound to its type's guarded write; a writer's version that meets
 * a document changed elsewhere is kept as a copy. A new session's address learns the document once stored.
 */
export function useStructuredForm<Model>(
  initial: DocumentRecord,
  type: WritingTypeAdapter<Model>,
  { isNew, starter, allowMissing = false }: { isNew: boolean; starter?: () => Model; allowMissing?: boolean },
): FormDocument<Model> {
  const [adapter] = useState(() => writingFormAdapter(type, allowMissing));
  const [initialModel] = useState(() => (isNew && initial.body.trim() === '' ? starter?.() : undefined));
  const form = useFormDocument(initial, adapter, initialModel);
  useDraftLocation(form.document.id, form.document.body !== '' && !form.busy && !form.error);
  return form;
}
