import type { ReactNode } from 'react';
import { ANNOTATION_ID_PREFIX, annotationIdFromUrl } from '@/editor/markdown/annotations';
import { safeMarkdownUrl } from '@/editor/markdown/sanitize';
import { useThemeColors } from '@/kit/useThemeColors';

/**
 * A link of read text: a note reference (small, raised, reported on press) or an address, opened only when it is
 * safe; an unsafe one looks like a link and does nothing.
 */
export function ReadingLink({ href, onAnnotationPress, children }: { href: string; onAnnotationPress?(id: string): void; children: ReactNode }) {
  const colors = useThemeColors();
  const annotation = annotationIdFromUrl(href);
  if (annotation !== undefined) {
    return (
      <a href={`#${ANNOTATION_ID_PREFIX}${annotation}`} data-annotation-reference={annotation}
        onClick={(event) => {
          event.preventDefault();
          onAnnotationPress?.(annotation);
        }}
        style={{ color: colors.primary, fontSize: 11, lineHeight: '12px', verticalAlign: 'super', textDecoration: 'none' }}>{children}</a>
    );
  }
  const safe = safeMarkdownUrl(href);
  return (
    <a href={safe} target={safe?.startsWith('#') ? undefined : '_blank'} rel="noopener noreferrer"
      onClick={safe === undefined ? (event) => event.preventDefault() : undefined}
      style={{ color: colors.primary, textDecoration: 'underline' }}>{children}</a>
  );
}
