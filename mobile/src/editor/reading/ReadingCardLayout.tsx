import { type ReactNode, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { DetailHeader } from '@/kit/headers';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDateTime } from '@/library/dates';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';

export interface ReadingCardJumps {
  /** Scrolls to an offset within the content, keeping it clear of the sticky section. */
  toOffset(offset: number): void;
  /** Scrolls to an element inside the content. */
  toElement(element: HTMLElement): void;
  /** Places a sticky section above the content. */
  frame(sticky: ReactNode, body: ReactNode): ReactNode;
}

interface ReadingCardLayoutProps {
  title: string;
  actions: ReactNode;
  document: { title: string; bookTitle?: string; updatedAt: string };
  children(jumps: ReadingCardJumps): ReactNode;
}

/** The card layout of a typed reading screen: header, the document's head, then the content with an optional sticky section. */
export function ReadingCardLayout({ title, actions, document, children }: ReadingCardLayoutProps) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const scroller = useRef<HTMLDivElement>(null);
  const wrapper = useRef<HTMLDivElement>(null);
  const framed = useRef<HTMLDivElement>(null);
  const sticky = useRef<HTMLDivElement>(null);
  const topWithin = (element: HTMLElement | null) => {
    const area = scroller.current;
    return area && element ? element.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop : 0;
  };
  const scrollWithin = (top: number) => scroller.current?.scrollTo({ top: Math.max(0, top - (sticky.current?.offsetHeight ?? 0)), behavior: 'smooth' });
  const toOffset = (offset: number) => scrollWithin(topWithin(framed.current ?? wrapper.current) + offset);
  const toElement = (element: HTMLElement) => scrollWithin(topWithin(element));
  const frame = (stickyPart: ReactNode, body: ReactNode) => (
    <>
      <div ref={sticky} style={{ position: 'sticky', top: 0, zIndex: 2, background: colors.background, paddingBottom: 8 }}>{stickyPart}</div>
      <div ref={framed}>{body}</div>
    </>
  );
  const body = children({ toOffset, toElement, frame });
  return (
    <div data-testid="reading-view" style={{ display: 'flex', flexDirection: 'column', flex: 1, width: '100%', minWidth: 0, height: '100%', background: colors.background }}>
      <DetailHeader title={title}
        onBack={() => goBack(navigate, routes.library)}
        actions={actions} />
      <div ref={scroller} data-testid="reading-scroll" style={{ flex: 1, overflowY: 'auto', padding: 20, paddingBottom: 'calc(env(safe-area-inset-bottom, 0px) + 110px)' }}>
        <div style={{ maxWidth: 1220, margin: '0 auto', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <div data-testid="reading-head" style={{ display: 'flex', flexDirection: 'column', gap: 12, marginBottom: 28 }}>
            {document.bookTitle ? <AppText style={{ fontSize: 14, color: colors.onSurfaceVariant }}>{document.bookTitle}</AppText> : null}
            <AppText as="h1" role="heading" style={{ fontSize: 30, lineHeight: '40px', margin: 0 }}>{document.title.trim() || t('reading.untitled')}</AppText>
            <AppText style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{formatAppDateTime(document.updatedAt, i18n.resolvedLanguage)}</AppText>
          </div>
          <div ref={wrapper}>{body}</div>
        </div>
      </div>
    </div>
  );
}
