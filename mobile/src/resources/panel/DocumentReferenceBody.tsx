import { useMemo, useRef } from 'react';
import { CastDocumentView, WorldDocumentView } from '@/cards';
import { useLocalContent } from '@/content';
import { isAnnotationDefinitionBlock, parseDocumentAnnotations } from '@/editor/markdown/annotations';
import { imageAttachmentId, imageCaption, paragraphBlocks, referencedMarkdownImageIds } from '@/editor/markdown/bodyBlocks';
import { BookCharactersProvider } from '@/editor/reading/bookCharacters';
import {
  AnnotationList, BlockDecorationFrame, ImageFigure, ReadingImagesContext, SafeMarkdown, type ReadingImages,
} from '@/editor/renderer';
import { parseCast, parseWorld } from '@/formats';
import { loadAttachmentUris } from '@/library/book/documentImages';
import { ReadingImage } from '@/library/book/ReadingImage';
import { structuredReadingView } from '@/library/writing';
import { useSync } from '@/sync/context/SyncProvider';

/** Props of `DocumentReferenceBody`. */
export interface DocumentReferenceBodyProps {
  body: string;
  imageAttachmentIds?: readonly string[];
  title: string;
  bookId?: string;
  /** Asks the surrounding scroll view to go to this offset from the top of the body. */
  onJump(offset: number): void;
}

/** A referenced document's body read-only: its structured view when it has one, else its paragraphs, images and notes. */
export function DocumentReferenceBody({ body, imageAttachmentIds = [], title, bookId, onJump }: DocumentReferenceBodyProps) {
  const { getRepository } = useLocalContent();
  const { downloadAttachments } = useSync();
  const root = useRef<HTMLDivElement>(null);
  const images = useMemo<ReadingImages>(() => ({
    attachmentUri: async (id) => (await loadAttachmentUris(getRepository, [id], downloadAttachments, new AbortController().signal))[0],
    renderWebImage: (url, alt) => <ReadingImage uri={url} loading={false} failed={false} alt={alt} />,
  }), [getRepository, downloadAttachments]);
  const jumpTo = (element: HTMLElement) => {
    const top = root.current?.getBoundingClientRect().top ?? 0;
    onJump(element.getBoundingClientRect().top - top);
  };
  const blocks = useMemo(() => paragraphBlocks(body).filter((block) => !isAnnotationDefinitionBlock(block.text)), [body]);
  const annotations = useMemo(() => parseDocumentAnnotations(body), [body]);

  const world = parseWorld(body);
  const cast = world ? null : parseCast(body);
  const structured = world || cast ? null : structuredReadingView(body, title, jumpTo);
  let content;
  if (world) content = <WorldDocumentView data={world} compact onJump={onJump} />;
  else if (cast) content = <CastDocumentView data={cast} title={title} compact onJump={onJump} />;
  else if (structured) content = structured;
  else {
    const referenced = referencedMarkdownImageIds(body);
    const unreferenced = imageAttachmentIds.filter((id) => !referenced.includes(id));
    content = (
      <>
        {blocks.map((block) => {
          const attachment = imageAttachmentId(block.text);
          return (
            <BlockDecorationFrame key={block.id} text={block.text}>{(color) => (attachment !== undefined
              ? <ImageFigure attachmentId={attachment} caption={imageCaption(block.text) || undefined} />
              : <SafeMarkdown reading textColor={color} annotations={annotations}>{block.text}</SafeMarkdown>)}
            </BlockDecorationFrame>
          );
        })}
        {unreferenced.map((id) => <ImageFigure key={id} attachmentId={id} />)}
        {annotations.length > 0 ? (
          <AnnotationList annotations={annotations} onReferencePress={(id) => {
            const element = root.current?.querySelector<HTMLElement>(`[data-annotation-reference="${CSS.escape(id)}"]`);
            if (element) jumpTo(element);
          }} />
        ) : null}
      </>
    );
  }
  return (
    <BookCharactersProvider bookId={bookId}>
      <ReadingImagesContext.Provider value={images}>
        <div ref={root} data-testid="document-reference-body" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>{content}</div>
      </ReadingImagesContext.Provider>
    </BookCharactersProvider>
  );
}
