import { useCallback, useState } from 'react';
import type { Resource } from '@/resources/catalog';

/** The kinds the form adds. */
export type FormKind = 'note' | 'link';

/** What the form stores through. */
export interface ResourceFormActions {
  add(kind: FormKind, title: string, address: string, notes: string, bookId?: string): Promise<boolean>;
  update(resource: Resource): Promise<boolean>;
}

interface FormState {
  readonly kind: FormKind | 'file';
  readonly editing?: Resource;
  readonly name: string;
  readonly url: string;
  readonly notes: string;
}

/** The note and link form: open to add or to edit, its fields, and saving with the trimmed name. */
export function useResourceForm(actions: ResourceFormActions, bookId: string | undefined, running: boolean) {
  const [form, setForm] = useState<FormState | null>(null);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);

  const openAdd = useCallback((kind: FormKind) => {
    setFailed(false);
    setForm({ kind, name: '', url: '', notes: '' });
  }, []);
  const openEdit = useCallback((resource: Resource) => {
    setFailed(false);
    setForm({
      kind: resource.kind === 'link' ? 'link' : resource.kind === 'file' ? 'file' : 'note', editing: resource, name: resource.title,
      url: resource.kind === 'link' ? resource.location : '', notes: resource.notes,
    });
  }, []);
  const close = useCallback(() => setForm(null), []);
  const change = useCallback((fields: Partial<Pick<FormState, 'name' | 'url' | 'notes'>>) => setForm((value) => (value ? { ...value, ...fields } : value)), []);

  const canSave = form !== null && form.name.trim() !== '' && !saving && !running;
  const save = useCallback(async () => {
    if (!form || form.name.trim() === '' || saving) return false;
    setSaving(true);
    setFailed(false);
    try {
      const name = form.name.trim();
      const done = form.editing
        ? await actions.update({ ...form.editing, title: name, notes: form.notes, ...(form.editing.kind === 'link' ? { location: form.url } : {}) })
        : await actions.add(form.kind === 'link' ? 'link' : 'note', name, form.url, form.notes, bookId);
      if (done) setForm(null);
      else setFailed(true);
      return done;
    } catch {
      setFailed(true);
      return false;
    } finally {
      setSaving(false);
    }
  }, [form, saving, actions, bookId]);

  return { form, openAdd, openEdit, close, change, canSave, save, saving, failed };
}
