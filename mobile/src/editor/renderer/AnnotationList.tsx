import { useTranslation } from 'react-i18next';
import { ANNOTATION_ID_PREFIX, type DocumentAnnotation } from '@/editor/markdown/annotations';
import { IconButton } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';

/** A document's annotations under its text, each with a link back to its reference. */
export function AnnotationList({ annotations, onReferencePress, onEdit, onDelete, highlightedId }: {
  annotations: readonly DocumentAnnotation[];
  onReferencePress?(id: string): void;
  onEdit?(id: string): void;
  onDelete?(id: string): void;
  highlightedId?: string;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  if (annotations.length === 0) return null;
  return (
    <ol data-testid="annotation-list" style={{ listStyle: 'none', margin: 0, padding: '8px 0 0', display: 'flex', flexDirection: 'column', gap: 4, borderTop: `1px solid ${colors.outlineVariant}` }}>
      {annotations.map((annotation) => (
        <li key={annotation.id} id={ANNOTATION_ID_PREFIX + annotation.id}
          style={{ display: 'flex', gap: 6, alignItems: 'baseline', fontSize: 11, lineHeight: '15px', borderRadius: 4,
            background: annotation.id === highlightedId ? colors.surfaceContainerHigh : undefined }}>
          <a href={`#${ANNOTATION_ID_PREFIX}${annotation.id}`} aria-label={t('editor.actions.annotationReturn', { number: annotation.number })}
            onClick={(event) => {
              event.preventDefault();
              onReferencePress?.(annotation.id);
            }} style={{ color: colors.primary, textDecoration: 'none' }}>
            {`${annotation.number})${onReferencePress ? ' ↩' : ''}`}
          </a>
          <span style={{ flex: 1, userSelect: 'text', color: colors.onSurfaceVariant }}>{annotation.text}</span>
          {onEdit ? <IconButton icon="pen" iconSize={12} accessibilityLabel={t('editor.actions.annotationEdit')} onPress={() => onEdit(annotation.id)} /> : null}
          {onDelete ? <IconButton icon="delete" iconSize={12} accessibilityLabel={t('editor.actions.annotationDelete')} onPress={() => onDelete(annotation.id)} /> : null}
        </li>
      ))}
    </ol>
  );
}
