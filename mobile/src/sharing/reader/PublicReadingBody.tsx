// A shared document's text, read with the library's own renderer, fed from the snapshot.
import { useCallback, useMemo } from 'react';
import { ANNOTATION_ID_PREFIX, parseDocumentAnnotations, paragraphBlocks, splitAnnotations } from '@/editor/markdown';
import { writingTypeMarkdown } from '@/editor/markdown/sanitize';
import { normalizeAnnotationReferences } from '@/editor/markdown/annotations';
import { imageAttachmentId, imageCaption } from '@/editor/markdown/bodyBlocks';
import { AnnotationList, BlockDecorationFrame, ImageFigure, LinkPreviewScopeContext, SafeMarkdown, previewOwners } from '@/editor/renderer';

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

/**
 * A shared document's text in the library's reading renderer. Each link card follows the first block that
 * links to it, at most three in all; the cards come from the snapshot (see `PublicDocumentAssetsProvider`).
 */
export function PublicReadingBody({ text }: { text: string }) {
  const { blocks, annotations, onAnnotationPress } = usePublicReadingBody(text);
  const owners = useMemo(() => previewOwners(blocks.map((block) => block.text)), [blocks]);
  const press = useCallback((id: string) => onAnnotationPress(id), [onAnnotationPress]);
  return (
    <>
      {blocks.map((block, index) => {
        const attachment = imageAttachmentId(block.text);
        return (
          <LinkPreviewScopeContext.Provider key={block.id} value={owners[index] ?? []}>
            <BlockDecorationFrame text={block.text}>{(color) => (attachment !== undefined
              ? <ImageFigure attachmentId={attachment} caption={imageCaption(block.text) || undefined} />
              : <SafeMarkdown reading textColor={color} annotations={annotations} onAnnotationPress={press}>{block.text}</SafeMarkdown>)}
            </BlockDecorationFrame>
          </LinkPreviewScopeContext.Provider>
        );
      })}
      {annotations.length > 0 ? <AnnotationList annotations={annotations} onReferencePress={press} /> : null}
    </>
  );
}
