import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { StateNotice } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDateTime } from '@/library/dates';
import { useDocumentReference } from '@/resources/catalog';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';
import { DocumentReferenceBody } from './DocumentReferenceBody';
import { useRestoredScroll } from './useRestoredScroll';

/** Tallest a reference shows outside fill mode, in px. */
const CARD_HEIGHT = 600;

/** A live, read-only view of a referenced document, with a way into its editor. */
export function DocumentReferenceViewer({ documentId, fill = false, restoredScroll, onScrollChange }: {
  documentId: string;
  fill?: boolean;
  restoredScroll?: number;
  onScrollChange?: (top: number) => void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const reference = useDocumentReference(bookPassword, documentId);
  const document = reference.document;
  const scroll = useRestoredScroll(document !== undefined, restoredScroll, onScrollChange);
  const body = useRef<HTMLDivElement>(null);

  if (reference.loading) return <div role="progressbar" aria-busy="true" aria-label={t('reading.loading')} style={{ flex: fill ? 1 : undefined, minHeight: 120 }} />;
  if (reference.error !== null) {
    return <StateNotice kind="error" compact={!fill} icon="warning" colors={colors} title={t('resources.error')} actionLabel={t('reading.retry')} onAction={reference.retry} />;
  }
  if (!document) {
    return <StateNotice kind="empty" compact={!fill} icon="lock" colors={colors} title={t('resourceReferences.unavailable')} description={t('resourceReferences.unavailableHint')} />;
  }
  const book = reference.books.find((candidate) => candidate.id === document.bookId);
  const title = document.title.trim() || t('reading.untitled');
  const jump = (offset: number) => {
    const scroller = scroll.ref.current;
    if (!scroller || !body.current) return;
    scroller.scrollTo({ top: body.current.offsetTop + offset, behavior: 'smooth' });
  };
  return (
    <div data-testid="document-reference-viewer" style={{ display: 'flex', flexDirection: 'column', flex: fill ? 1 : undefined, minHeight: 0 }}>
      <div ref={scroll.ref} onScroll={scroll.onScroll} role="document" aria-label={title}
        style={{ position: 'relative', overflowY: 'auto', flex: fill ? 1 : undefined, maxHeight: fill ? undefined : CARD_HEIGHT, minHeight: 0 }}>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8, padding: 16 }}>
          <AppText as="h2" style={{ margin: 0, fontSize: 22, fontWeight: 600 }}>{title}</AppText>
          <CoachmarkTarget id="resourceGuide.viewer">
            <div style={{ display: 'flex', flexWrap: 'wrap', gap: '4px 12px' }}>
              {book ? <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('resourceReferences.sourceBook', { title: book.title })}</AppText> : null}
              <AppText className="text-xs" style={{ color: colors.primary }}>{t('resourceReferences.live')}</AppText>
              <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{formatAppDateTime(document.updatedAt, i18n.resolvedLanguage)}</AppText>
            </div>
          </CoachmarkTarget>
          <div ref={body}>
            <DocumentReferenceBody body={document.body} imageAttachmentIds={document.imageAttachmentIds} title={title} bookId={document.bookId} onJump={jump} />
          </div>
        </div>
      </div>
      <div style={{ display: 'flex', justifyContent: 'flex-end', padding: 8, borderTop: `1px solid ${colors.outlineVariant}` }}>
        <Button label={t('resourceReferences.editSource')} variant="secondary" icon="pen" onPress={() => navigate(routes.editNote(document.id))} />
      </div>
    </div>
  );
}
