import { useCallback, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { ScreenHeader } from '@/kit/headers';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { ScrollScreen } from '@/layout/Screen';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import { routes } from '@/routing/routes';
import { useBack } from '../useBack';
import { RecentRow } from '../home/RecentWriting';
import { useRecentWriting } from './useRecentWriting';

/** Another page is shown once the list is scrolled this close to its end, as a share of its visible height. */
const END_REACHED = 0.4;

/** Every recent piece of writing, grouped by day, ten more whenever the list nears its end. */
export function RecentWritingScreen() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  useScreenActivity('recent');
  const recent = useRecentWriting();
  const list = useRef<HTMLDivElement>(null);
  const { all, total, limit, setLimit, pageSize } = recent;
  // A list shorter than its window is at its end already, so the next page follows without a scroll; a page
  // is asked for once the one before it has been read.
  const checkEnd = useCallback(() => {
    const scroller = list.current?.closest<HTMLElement>('.screen-scroll');
    if (!scroller || limit >= total || all.length < limit) return;
    if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= scroller.clientHeight * END_REACHED) {
      setLimit((current) => Math.min(current + pageSize, total));
    }
  }, [all.length, total, limit, pageSize, setLimit]);
  useEffect(checkEnd, [checkEnd]);
  const back = useBack(routes.library);
  const { query } = recent;
  let body;
  if (query.data === undefined && query.isError) {
    body = <ScreenState kind="error" title={t('home.loadError')} actionLabel={t('common.startup.retry')} onAction={() => void query.refetch()} />;
  } else if (query.data === undefined) {
    body = <ScreenState kind="loading" loadingPresentation="delayed" title={t('home.loading')} />;
  } else if (all.length === 0) {
    body = <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t('home.noRecent')}</AppText>;
  } else {
    body = (
      <div ref={list} data-testid="recent-list" style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
        {recent.sections.map((section) => (
          <section key={section.key} aria-label={t(`library.groups.${section.key}`)} style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
            <AppText as="h2" role="heading" className="text-sm" style={{ fontWeight: 600, color: colors.onSurfaceVariant }}>{t(`library.groups.${section.key}`)}</AppText>
            {section.data.map((document) => <RecentRow key={document.id} document={document} withStage />)}
          </section>
        ))}
      </div>
    );
  }
  return (
    <ScrollScreen testId="recent-screen" onScroll={checkEnd} contentStyle={{ padding: 24, gap: 16, boxSizing: 'border-box' }}>
      <ScreenHeader title={t('library.home.recentWriting')} onBack={back} />
      {body}
    </ScrollScreen>
  );
}
