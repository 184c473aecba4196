import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocalContent } from '@/content';
import { useBookCharacters } from '@/editor/reading/bookCharacters';
import { defaultCharacterCrop } from '@/editor/renderer';
import type { BookCharacter, CharacterCrop } from '@/records';
import { createUuid } from '@/storage/randomness';
import {
  type CharacterErrorCode, characterErrorCode, deleteBookCharacter, saveBookCharacter, validateCharacterDraft,
} from './characterDraft';
import {
  type PreparedPortrait, cropCharacterImage, pickAndPrepareCharacterImage, releasePreparedImageCache,
} from './characterImages';

/** What the composer edits: nothing, a new character, or a stored one. */
export type CharacterEditing = null | 'adding' | BookCharacter;

/** The picture operations the composer uses; the page's own by default. */
export interface CharacterImageOperations {
  pick(): Promise<PreparedPortrait | undefined>;
  crop(picture: PreparedPortrait, crop: CharacterCrop): Promise<PreparedPortrait>;
  release(uri: string): void;
}

const pageImages: CharacterImageOperations = {
  pick: pickAndPrepareCharacterImage,
  crop: cropCharacterImage,
  release: releasePreparedImageCache,
};

/**
 * The character popover's state: the book's characters, the draft being added or edited with its picture
 * and crop, the pending delete, and the notice. A change of book drops the draft and every prepared picture;
 * results of operations started before are released and dropped.
 */
export function useCharacterComposer(bookId: string, onClose: () => void, images: CharacterImageOperations = pageImages) {
  const { t } = useTranslation();
  const { getRepository } = useLocalContent();
  const query = useBookCharacters(bookId);
  const [editing, setEditing] = useState<CharacterEditing>(null);
  const [id, setId] = useState('');
  const [name, setName] = useState('');
  const [alias, setAlias] = useState('');
  const [image, setImage] = useState<PreparedPortrait | null>(null);
  const [crop, setCrop] = useState<CharacterCrop | undefined>(undefined);
  const [pendingCrop, setPendingCrop] = useState<PreparedPortrait | null>(null);
  const [cropDraft, setCropDraft] = useState<CharacterCrop>(defaultCharacterCrop);
  const [removeImage, setRemoveImage] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<BookCharacter | null>(null);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState('');
  const generation = useRef(0);
  // The prepared pictures held now, released when they are replaced or dropped.
  const held = useRef({ image: null as PreparedPortrait | null, pending: null as PreparedPortrait | null });
  const running = useRef(false);

  const release = useCallback((picture: PreparedPortrait | null) => {
    if (picture) images.release(picture.previewUri);
  }, [images]);
  const holdImage = useCallback((picture: PreparedPortrait | null) => {
    if (held.current.image !== picture) release(held.current.image);
    held.current.image = picture;
    setImage(picture);
  }, [release]);
  const holdPending = useCallback((picture: PreparedPortrait | null) => {
    if (held.current.pending !== picture) release(held.current.pending);
    held.current.pending = picture;
    setPendingCrop(picture);
  }, [release]);
  const releaseAll = useCallback(() => {
    holdImage(null);
    holdPending(null);
  }, [holdImage, holdPending]);

  useEffect(() => {
    generation.current += 1;
    setEditing(null);
    setPendingDelete(null);
    setNotice('');
    return () => {
      generation.current += 1;
      release(held.current.image);
      release(held.current.pending);
      held.current = { image: null, pending: null };
    };
  }, [bookId, release]);

  const errorNotice = useCallback((code: CharacterErrorCode) => setNotice(t(`editor.characters.errors.${code}`)), [t]);

  // Runs one operation at a time; answers false (dropping its result) when the book changed meanwhile.
  const guarded = useCallback(async (work: (current: () => boolean) => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    const started = generation.current;
    try {
      await work(() => generation.current === started);
    } finally {
      running.current = false;
      if (generation.current === started) setBusy(false);
    }
  }, []);

  const begin = useCallback((character?: BookCharacter) => {
    releaseAll();
    setEditing(character ?? 'adding');
    setId(character?.id ?? createUuid());
    setName(character?.name ?? '');
    setAlias(character?.alias ?? '');
    setCrop(character?.illustrationCrop);
    setRemoveImage(false);
    setPendingDelete(null);
    setNotice('');
  }, [releaseAll]);

  const cancel = useCallback(() => {
    releaseAll();
    setEditing(null);
  }, [releaseAll]);

  const pickImage = useCallback(() => guarded(async (current) => {
    try {
      const picture = await images.pick();
      if (!current()) {
        release(picture ?? null);
        return;
      }
      if (picture === undefined) return;
      holdPending(picture);
      setCropDraft(defaultCharacterCrop);
    } catch {
      if (current()) setNotice(t('editor.characters.imageError'));
    }
  }), [guarded, images, release, holdPending, t]);

  const confirmCrop = useCallback(() => guarded(async (current) => {
    const picture = held.current.pending;
    if (picture === null) return;
    try {
      const cropped = await images.crop(picture, cropDraft);
      if (!current()) {
        release(cropped);
        return;
      }
      holdImage(cropped);
      setCrop(undefined);
      setRemoveImage(false);
      holdPending(null);
    } catch {
      if (current()) setNotice(t('editor.characters.imageError'));
    }
  }), [guarded, images, cropDraft, release, holdImage, holdPending, t]);

  const cancelCrop = useCallback(() => holdPending(null), [holdPending]);

  const clearImage = useCallback(() => {
    releaseAll();
    setCrop(undefined);
    setRemoveImage(true);
  }, [releaseAll]);

  const characters = query.data ?? [];
  const save = useCallback(() => {
    if (editing === null) return Promise.resolve();
    const code = validateCharacterDraft(name, alias, characters, id);
    if (code !== undefined) {
      errorNotice(code);
      return Promise.resolve();
    }
    return guarded(async (current) => {
      try {
        const picture = held.current.image;
        await saveBookCharacter(await getRepository(), bookId, {
          id, name, alias, editing: editing !== 'adding', removeImage,
          ...(picture ? { image: { bytes: picture.bytes, mimeType: picture.mimeType } } : {}),
          ...(crop !== undefined ? { crop } : {}),
        });
        if (!current()) return;
        await query.refetch();
        releaseAll();
        setEditing(null);
        setNotice('');
      } catch (error) {
        if (current()) errorNotice(characterErrorCode(error));
      }
    });
  }, [editing, name, alias, characters, id, errorNotice, guarded, getRepository, bookId, removeImage, crop, query, releaseAll]);

  const askDelete = useCallback((character: BookCharacter) => setPendingDelete(character), []);
  const cancelDelete = useCallback(() => setPendingDelete(null), []);
  const confirmDelete = useCallback(() => guarded(async (current) => {
    const target = pendingDelete;
    if (target === null) return;
    try {
      await deleteBookCharacter(await getRepository(), bookId, target.id);
      if (!current()) return;
      if (editing !== null && editing !== 'adding' && editing.id === target.id) {
        releaseAll();
        setEditing(null);
      }
      setPendingDelete(null);
      await query.refetch();
    } catch (error) {
      if (current()) errorNotice(characterErrorCode(error));
    }
  }), [guarded, pendingDelete, getRepository, bookId, editing, releaseAll, query, errorNotice]);

  const close = useCallback(() => {
    if (running.current) return;
    cancel();
    onClose();
  }, [cancel, onClose]);

  return {
    query, characters, editing, name, alias, image, removeImage, crop, pendingCrop, cropDraft, setCropDraft, cancelCrop, confirmCrop,
    busy, notice, setName, setAlias, begin, cancel, pickImage, save, clearImage, pendingDelete, askDelete, cancelDelete, confirmDelete, close,
  };
}

/** The composer's state and actions, as the popover uses them. */
export type CharacterComposer = ReturnType<typeof useCharacterComposer>;
