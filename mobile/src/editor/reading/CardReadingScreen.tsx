import { type ReactNode, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CastDocumentView, WorldDocumentView } from '@/cards';
import type { CardDocument } from '@/formats';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { DetailHeader } from '@/kit/headers';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDateTime } from '@/library/dates';
import { routes } from '@/routing/routes';

interface CardReadingScreenProps {
  kind: 'cast' | 'world';
  data: CardDocument;
  document: { title: string; bookTitle?: string; updatedAt: string };
  onMore(): void;
}

/**
 * The reading screen of a cast or world document: header, the document's head, then its card view, whose
 * toolbar sticks under the header while the cards scroll.
 */
export function CardReadingScreen({ kind, data, document, onMore }: CardReadingScreenProps) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const sticky = useRef<HTMLDivElement>(null);
  const jump = (offset: number) => {
    const top = (content.current?.offsetTop ?? 0) + offset - (sticky.current?.offsetHeight ?? 0);
    scroller.current?.scrollTo({ top: Math.max(0, top), behavior: 'smooth' });
  };
  const frame = (toolbar: ReactNode, body: ReactNode) => (
    <>
      <div ref={sticky} style={{ position: 'sticky', top: 0, zIndex: 2, background: colors.background, paddingBottom: 8 }}>{toolbar}</div>
      <div ref={content}>{body}</div>
    </>
  );
  return (
    <div data-testid="reading-view" style={{ display: 'flex', flexDirection: 'column', flex: 1, width: '100%', minWidth: 0, height: '100%', background: colors.background }}>
      <DetailHeader title={t(kind === 'cast' ? 'cast.title' : 'world.title')}
        onBack={() => (window.history.length > 1 ? navigate(-1) : navigate(routes.library, { replace: true }))}
        actions={<IconButton icon="vertical-dots" accessibilityLabel={t('reading.more')} onPress={onMore} />} />
      <div ref={scroller} style={{ flex: 1, overflowY: 'auto', padding: 20, paddingBottom: 110 }}>
        <div style={{ maxWidth: 1220, margin: '0 auto', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <div style={{ display: 'flex', flexDirection: 'column', gap: 12, marginBottom: 28 }}>
            {document.bookTitle ? <AppText style={{ fontSize: 14, color: colors.onSurfaceVariant }}>{document.bookTitle}</AppText> : null}
            <AppText as="h1" role="heading" style={{ fontSize: 30, lineHeight: '40px', margin: 0 }}>{document.title.trim() || t('reading.untitled')}</AppText>
            <AppText style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{formatAppDateTime(document.updatedAt, i18n.resolvedLanguage)}</AppText>
          </div>
          {kind === 'cast'
            ? <CastDocumentView data={data} title={document.title} onJump={jump} renderFrame={frame} />
            : <WorldDocumentView data={data} onJump={jump} renderFrame={frame} />}
        </div>
      </div>
    </div>
  );
}
