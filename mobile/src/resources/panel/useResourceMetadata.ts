import { useCallback, useEffect, useRef, useState } from 'react';
import { DocumentAutosave } from '@/editor/autosave';
import type { Resource } from '@/resources/catalog';

/** What the metadata view may change of an entry. */
export type ResourceMetadataFields = Partial<Pick<Resource, 'tags' | 'favorite' | 'memo'>>;
/** Stores fields of an entry; false when the store refused them. */
export type UpdateResourceMetadata = (id: string, fields: ResourceMetadataFields) => Promise<boolean>;
/** Where the memo's last save stands. */
export type MemoState = 'saved' | 'saving' | 'error';

/** A typed tag as stored: trimmed and without its leading "#" characters. */
export function normalizedTag(text: string): string {
  return text.trim().replace(/^#+/, '').trim();
}

/**
 * Tags, favourite and the memo of one entry. The memo is saved like a document: 600 ms after the last
 * keystroke, at most a second after the first, flushed when the field is left, the entry changes or the
 * view goes away.
 */
export function useResourceMetadata(resource: Resource | undefined, update: UpdateResourceMetadata) {
  const [tagDraft, setTagDraft] = useState('');
  const [memo, setMemo] = useState(resource?.memo ?? '');
  const [memoState, setMemoState] = useState<MemoState>('saved');
  const unsaved = useRef(false);
  const current = useRef({ id: resource?.id, memo: resource?.memo ?? '' });
  // The stored memo last seen, so that a reload still carrying the old text does not undo what was just saved.
  const stored = useRef(resource?.memo ?? '');
  const updateRef = useRef(update);
  updateRef.current = update;

  const [autosave] = useState(() => new DocumentAutosave<string>(
    async (id, text) => {
      if (!(await updateRef.current(id, { memo: text }))) throw new Error('RESOURCE_MEMO_SAVE_FAILED');
      if (current.current.id === id && current.current.memo === text) {
        unsaved.current = false;
        setMemoState('saved');
      }
    },
    (_error, id) => {
      if (current.current.id === id) setMemoState('error');
    },
  ));

  // A switch of entry stores what was typed for the previous one first.
  const id = resource?.id;
  useEffect(() => {
    setMemoState('saved');
    setTagDraft('');
    return () => {
      if (id !== undefined) autosave.flush(id).catch(() => undefined);
    };
  }, [id, autosave]);
  useEffect(() => () => {
    const last = current.current.id;
    void (last === undefined ? Promise.resolve() : autosave.flush(last)).catch(() => undefined).finally(() => autosave.dispose());
  }, [autosave]);

  // While nothing typed is waiting, the memo follows changes of the stored one (a save of ours arrives as one too).
  const storedMemo = resource?.memo ?? '';
  const switched = current.current.id !== id;
  if (switched || (!unsaved.current && stored.current !== storedMemo)) {
    unsaved.current = false;
    stored.current = storedMemo;
    current.current = { id, memo: storedMemo };
    if (memo !== storedMemo) setMemo(storedMemo);
  }

  const changeMemo = useCallback((text: string) => {
    if (id === undefined) return;
    current.current = { id, memo: text };
    unsaved.current = true;
    setMemo(text);
    setMemoState('saving');
    autosave.schedule(id, text);
  }, [id, autosave]);

  const saveMemoNow = useCallback(() => {
    if (id !== undefined) autosave.flush(id).catch(() => undefined);
  }, [id, autosave]);

  const retryMemo = useCallback(() => {
    if (id === undefined) return;
    setMemoState('saving');
    autosave.schedule(id, current.current.memo);
    autosave.flush(id).catch(() => undefined);
  }, [id, autosave]);

  const tags = resource?.tags ?? [];
  const addTag = useCallback(async () => {
    const tag = normalizedTag(tagDraft);
    if (resource === undefined || tag === '') return false;
    const next = tags.includes(tag) ? [...tags] : [...tags, tag];
    const done = await update(resource.id, { tags: next });
    if (done) setTagDraft('');
    return done;
  }, [resource, tags, tagDraft, update]);

  const removeTag = useCallback(
    (tag: string) => (resource === undefined ? Promise.resolve(false) : update(resource.id, { tags: tags.filter((item) => item !== tag) })),
    [resource, tags, update],
  );
  const toggleFavorite = useCallback(
    () => (resource === undefined ? Promise.resolve(false) : update(resource.id, { favorite: !resource.favorite })),
    [resource, update],
  );

  return { tagDraft, setTagDraft, addTag, removeTag, toggleFavorite, memo, memoState, changeMemo, saveMemoNow, retryMemo };
}
