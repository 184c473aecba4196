import { useContext } from 'react';
import { safeMarkdownUrl } from '@/editor/markdown/sanitize';
import { useThemeColors } from '@/kit/useThemeColors';
import { ReadingImagesContext } from './readingImages';

const attachment = /^attachment:([^\s/]+)$/i;

/** A stored picture with its caption under it. */
export function ImageFigure({ attachmentId, caption }: { attachmentId: string; caption?: string }) {
  const images = useContext(ReadingImagesContext);
  const colors = useThemeColors();
  return (
    <figure style={{ margin: '0 0 20px', display: 'flex', flexDirection: 'column', gap: 8 }}>
      {images?.renderAttachment?.(attachmentId, caption) ?? null}
      {caption ? <figcaption style={{ fontSize: 12, textAlign: 'center', color: colors.onSurfaceVariant, padding: '0 8px' }}>{caption}</figcaption> : null}
    </figure>
  );
}

/**
 * An image of a body: a stored picture ("attachment:<id>"), with its title as caption; a web picture at a safe
 * absolute http or https address; anything else renders nothing.
 */
export function ReadingImage({ src, alt, title }: { src: string; alt: string; title?: string }) {
  const images = useContext(ReadingImagesContext);
  const trimmed = src.trim();
  const stored = attachment.exec(trimmed);
  if (stored !== null) {
    return title ? <ImageFigure attachmentId={stored[1]} caption={title} /> : <>{images?.renderAttachment?.(stored[1], undefined) ?? null}</>;
  }
  let web: URL | undefined;
  try {
    web = new URL(trimmed);
  } catch {
    return null;
  }
  if ((web.protocol !== 'http:' && web.protocol !== 'https:') || web.hostname === '' || safeMarkdownUrl(trimmed) === undefined) return null;
  return <>{images?.renderWebImage?.(web.href, alt) ?? <img src={web.href} alt={alt} style={{ maxWidth: '100%' }} />}</>;
}
