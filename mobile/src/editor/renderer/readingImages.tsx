import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

/** What a screen lends the renderer for pictures: stored attachments by id, and the box web pictures are shown in. */
export interface ReadingImages {
  attachmentUri(attachmentId: string): Promise<string | undefined>;
  renderWebImage?(url: string, alt: string): ReactNode;
  renderAttachment?(attachmentId: string, caption: string | undefined): ReactNode;
}

/** The pictures of the screen the renderer is in; none by default (attachments then show nothing). */
export const ReadingImagesContext = createContext<ReadingImages | null>(null);

/** The address of a stored picture once loaded; undefined while loading, when missing or without a provider. */
export function useAttachmentUri(attachmentId: string | undefined): string | undefined {
  const images = useContext(ReadingImagesContext);
  const [loaded, setLoaded] = useState<{ id: string; uri?: string } | null>(null);
  useEffect(() => {
    if (images === null || attachmentId === undefined) return undefined;
    let live = true;
    images.attachmentUri(attachmentId).then((uri) => live && setLoaded({ id: attachmentId, uri }), () => live && setLoaded({ id: attachmentId }));
    return () => {
      live = false;
    };
  }, [images, attachmentId]);
  return loaded !== null && loaded.id === attachmentId ? loaded.uri : undefined;
}
