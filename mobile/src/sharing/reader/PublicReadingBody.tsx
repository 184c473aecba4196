// A shared document's text, read with the library's own renderer, fed from the snapshot.
import { useCallback, useMemo } from 'react';
import { ANNOTATION_ID_PREFIX, parseDocumentAnnotations, paragraphBlocks, splitAnnotations } from '@/editor/markdown';
import { writingTypeMarkdown } from '@/editor/markdown/sanitize';
import { normalizeAnnotationReferences } from '@/editor/markdown/annotations';
import { imageAttachmentId, imageCaption } from '@/editor/markdown/bodyBlocks';
import { AnnotationList, BlockDecorationFrame, ImageFigure, LinkPreviewScopeContext, SafeMarkdown } from '@/editor/renderer';

/** Scrolls the footnote with this id to the middle of the view. */
export function scrollPublicAnnotation(id: string): void {
  document.getElementById(`${ANNOTATION_ID_PREFIX}${id}`)?.scrollIntoView({ behavior: 'smooth', block: 'center' });
}

export function usePublicReadingBody(text: string) {
  return useMemo(() => {
    const readable = normalizeAnnotationReferences(writingTypeMarkdown(text));
    return {
      blocks: paragraphBlocks(splitAnnotations(readable).body).filter((block) => block.text.trim() !== ''),
      annotations: parseDocumentAnnotations(readable),
      onAnnotationPress: scrollPublicAnnotation,
    };
  }, [text]);
}

const noPreviews: readonly string[] = [];

export function PublicReadingBody({ text }: { text: string }) {
  const { blocks, annotations, onAnnotationPress } = usePublicReadingBody(text);
  const press = useCallback((id: string) => onAnnotationPress(id), [onAnnotationPress]);
  return (
    // seam: link cards from the snapshot's link previews arrive with the link-preview cache of the reading view;
    // until then no block owns a card, so the page never fetches one.
    <LinkPreviewScopeContext.Provider value={noPreviews}>
      {blocks.map((block) => {
        const attachment = imageAttachmentId(block.text);
        return (
          <BlockDecorationFrame key={block.id} text={block.text}>{(color) => (attachment !== undefined
            ? <ImageFigure attachmentId={attachment} caption={imageCaption(block.text) || undefined} />
            : <SafeMarkdown reading textColor={color} annotations={annotations} onAnnotationPress={press}>{block.text}</SafeMarkdown>)}
          </BlockDecorationFrame>
        );
      })}
      {annotations.length > 0 ? <AnnotationList annotations={annotations} onReferencePress={press} /> : null}
    </LinkPreviewScopeContext.Provider>
  );
}
