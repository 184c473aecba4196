import { useCallback, useEffect, useState } from 'react';
import { readResourceFile, resourcePreview, type Resource } from '@/resources/catalog';

/** What a viewer shows of an entry. */
export type ResourcePreview =
  | { readonly state: 'loading' }
  | { readonly state: 'ready'; readonly text?: string; readonly url?: string }
  | { readonly state: 'failed'; readonly error: unknown };

/** True for the file types shown as text. */
export const isTextType = (mimeType: string) => mimeType.startsWith('text/');

/**
 * The preview of an entry: a text file's UTF-8 text, another file's object address (released when the
 * entry changes or the view goes away); kinds other than file need nothing. `fail` marks it failed, for
 * an image that cannot be drawn or a link that cannot be opened.
 */
export function useResourcePreview(resource: Resource | undefined) {
  const [preview, setPreview] = useState<ResourcePreview>({ state: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const kind = resource?.kind;
  const location = resource?.location ?? '';
  const mimeType = resource?.mimeType ?? '';
  useEffect(() => {
    if (kind !== 'file') {
      setPreview({ state: 'ready' });
      return undefined;
    }
    if (location === '') {
      setPreview({ state: 'failed', error: new Error('Missing file') });
      return undefined;
    }
    let live = true;
    let url: string | undefined;
    setPreview({ state: 'loading' });
    const load = isTextType(mimeType)
      ? readResourceFile(location).then((bytes) => ({ text: new TextDecoder('utf-8').decode(bytes) }))
      : resourcePreview(location, mimeType).then((address) => {
        url = address;
        if (!live) URL.revokeObjectURL(address);
        return { url: address };
      });
    load.then(
      (ready) => live && setPreview({ state: 'ready', ...ready }),
      (error: unknown) => live && setPreview({ state: 'failed', error }),
    );
    return () => {
      live = false;
      if (url !== undefined) URL.revokeObjectURL(url);
    };
  }, [kind, location, mimeType, attempt]);
  const fail = useCallback((error: unknown) => setPreview({ state: 'failed', error }), []);
  const retry = useCallback(() => setAttempt((value) => value + 1), []);
  return { preview, fail, retry };
}
