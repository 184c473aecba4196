import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { pickBookCover } from '@/images/pickImages';
import { type PreparedImage, releasePreparedImageCache } from '@/images/prepareImage';
import { createHomeBook } from './createHomeBook';

/** The create-book form's state and actions. */
export interface CreateBook {
  readonly title: string;
  readonly subtitle: string;
  readonly image: PreparedImage | undefined;
  readonly busy: boolean;
  /** Translation key of the last failure. */
  readonly error: string | null;
  /** The writer typed or picked something. */
  readonly changed: boolean;
  setTitle(text: string): void;
  setSubtitle(text: string): void;
  pickCover(): Promise<void>;
  /** Creates the book; answers its id, or nothing when refused or failed. */
  submit(): Promise<string | undefined>;
  /** Empties the form and releases a picked preview. */
  reset(): void;
}

/** The create-book form: one submission at a time; a replaced or abandoned cover preview is released. */
export function useCreateBook(): CreateBook {
  const { getRepository } = useLocalContent();
  const [title, setTitle] = useState('');
  const [subtitle, setSubtitle] = useState('');
  const [image, setImage] = useState<PreparedImage | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const current = useRef<PreparedImage | undefined>(undefined);
  current.current = image;
  useEffect(() => () => releasePreparedImageCache(current.current?.previewUri), []);

  const pickCover = useCallback(async () => {
    if (running.current) return;
    setError(null);
    try {
      const picked = await pickBookCover();
      if (picked === undefined) return;
      setImage((previous) => {
        releasePreparedImageCache(previous?.previewUri);
        return picked;
      });
    } catch {
      setError('home.imageError');
    }
  }, []);

  const submit = useCallback(async () => {
    if (running.current || title.trim() === '') return undefined;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      return await createHomeBook(getRepository, { title, subtitle, image });
    } catch {
      setError('home.createError');
      return undefined;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, [getRepository, title, subtitle, image]);

  const reset = useCallback(() => {
    setTitle('');
    setSubtitle('');
    setError(null);
    setImage((previous) => {
      releasePreparedImageCache(previous?.previewUri);
      return undefined;
    });
  }, []);

  return {
    title, subtitle, image, busy, error, changed: title !== '' || subtitle !== '' || image !== undefined,
    setTitle, setSubtitle, pickCover, submit, reset,
  };
}
