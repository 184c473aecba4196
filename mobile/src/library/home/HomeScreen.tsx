import { useCallback, useContext, useEffect, useState, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { libraryPreparationProgress, subscribeLibraryPreparation, useLocalContent } from '@/content';
import { fileSaveFeedbackKey } from '@/export';
import { AppText } from '@/kit/AppText';
import { ScreenState } from '@/kit/StateNotice';
import { TavrinLoading } from '@/kit/TavrinLoading';
import { useThemeColors } from '@/kit/useThemeColors';
import { ScreenFocusContext, useScreenActivity } from '@/monitoring/useScreenActivity';
import { useAppClock } from '@/lifecycle/appClock';
import { launchUpkeep } from '@/lifecycle/launchUpkeep';
import { useDesktopLayout } from '@/layout/responsiveLayout';
import { ScrollScreen } from '@/layout/Screen';
import type { HomeData } from '../loadHome';
import { CreateBookModal } from './CreateBookModal';
import { exportAllWriting } from './exportAll';
import { greetingPeriod } from './greeting';
import { HomeActivitySidebar } from './HomeActivitySidebar';
import { HomeBookshelf } from './HomeBookshelf';
import { HomeHeader } from './HomeHeader';
import { PullToRefresh } from './PullToRefresh';
import { ContinueCard, RecentWriting } from './RecentWriting';
import { LibrarySearchOverlay } from '../search/LibrarySearchOverlay';
import { useHome } from './useHome';
import { LibraryStatusWidget } from './widgets/LibraryStatusWidget';
import { MonthlyActivityWidget } from './widgets/MonthlyActivityWidget';
import { SchedulerHomeWidget } from './widgets/SchedulerHomeWidget';
import { TodayDiaryWidget } from './widgets/TodayDiaryWidget';

/** Recent documents the home page itself lists; the sidebar's recent widget lists two. */
const HOME_RECENT_LIMIT = 3;
const SIDEBAR_RECENT_LIMIT = 2;

function HomeContentView({ data, active, prompt }: { data: HomeData; active: boolean; prompt: number }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const desktop = useDesktopLayout();
  const now = useAppClock();
  const { getRepository } = useLocalContent();
  const [creating, setCreating] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const { recent, recentCount } = data;
  // The launch's writes wait for the library to show.
  useEffect(() => launchUpkeep.libraryShown(), []);
  const period = greetingPeriod(now.getHours());
  const exportAll = async () => {
    setExporting(true);
    setNotice(null);
    try {
      setNotice(fileSaveFeedbackKey(await exportAllWriting(getRepository, data.openBookIds, t('home.exportFilename'))));
    } catch {
      setNotice('home.exportError');
    } finally {
      setExporting(false);
    }
  };
  const renderWidget = (id: string) => {
    switch (id) {
      case 'diary': return <TodayDiaryWidget active={active} />;
      case 'scheduler': return <SchedulerHomeWidget active={active} />;
      case 'recent': return <RecentWriting documents={recent} limit={SIDEBAR_RECENT_LIMIT} total={recentCount} />;
      case 'activity': return <MonthlyActivityWidget documents={data.activity} timeZone={data.activityTimeZone} />;
      case 'library': return <LibraryStatusWidget books={data.books.length} documents={data.documentCount} recent={recentCount} days={data.recentDays} />;
      default: return null;
    }
  };
  const main = (
    <div style={{ flex: 2, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 24 }}>
      <div>
        <AppText as="h1" role="heading" className="text-2xl" style={{ fontWeight: 700, color: colors.onSurface }}>{t(`library.home.greeting.${period}`)}</AppText>
        <AppText as="p" style={{ marginTop: 4, color: colors.onSurfaceVariant }}>{t(`library.home.greeting.prompts.${period}.p${prompt + 1}`)}</AppText>
      </div>
      {recent.length > 0 ? <ContinueCard document={recent[0]} /> : null}
      <section aria-label={t('library.home.recentWriting')} style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <AppText as="h2" role="heading" className="text-base" style={{ fontWeight: 600, color: colors.onSurface }}>{t('library.home.recentWriting')}</AppText>
        <RecentWriting documents={recent} limit={HOME_RECENT_LIMIT} total={recentCount} />
      </section>
      {notice ? <AppText as="p" role="status" data-testid="home-notice" style={{ color: notice === 'home.exportError' ? colors.error : colors.onSurface }}>{t(notice)}</AppText> : null}
      <HomeBookshelf books={data.books} active={active} exporting={exporting} onExportAll={() => void exportAll()} onCreate={() => setCreating(true)} />
      {desktop ? null : <HomeActivitySidebar embedded renderContent={renderWidget} />}
      <CreateBookModal visible={creating} onClose={() => setCreating(false)} />
    </div>
  );
  return (
    <div style={{ display: 'flex', gap: 32, alignItems: 'flex-start' }}>
      {main}
      {desktop ? (
        <div style={{ flex: 1, minWidth: 0, position: 'sticky', top: 0, maxHeight: '100vh', display: 'flex' }}>
          <HomeActivitySidebar embedded={false} renderContent={renderWidget} />
        </div>
      ) : null}
    </div>
  );
}

// The home's loading state; while the library's list summaries are being prepared (the first opening after an
// upgrade), how far that has come, in words.
function HomeLoading() {
  const { t, i18n } = useTranslation();
  const preparing = useSyncExternalStore(subscribeLibraryPreparation, libraryPreparationProgress);
  if (preparing === null) return <ScreenState kind="loading" loadingPresentation="delayed" title={t('home.loading')} />;
  const count = new Intl.NumberFormat(i18n.language);
  const text = t('home.preparing', { count: preparing.total, done: count.format(preparing.done), total: count.format(preparing.total) });
  return (
    <TavrinLoading presentation="screen" label={text}>
      <AppText as="p" role="status" aria-live="polite" data-testid="library-preparation" style={{ textAlign: 'center' }}>{text}</AppText>
    </TavrinLoading>
  );
}

/** The library's front page: greeting, the writing to continue, the bookshelf and the widgets. */
export function HomeScreen() {
  const { t } = useTranslation();
  const active = useScreenActivity('home');
  const focused = useContext(ScreenFocusContext);
  const { query, prompt } = useHome();
  const [themeError, setThemeError] = useState(false);
  const [searching, setSearching] = useState(false);
  // A reload the writer asked for that failed shows the error state even over the content loaded before,
  // until new content arrives (the load time of the content it failed over is kept).
  const [failedOver, setFailedOver] = useState<number | null>(null);
  const loadedWithoutError = query.isSuccess && !query.isError;
  const { refetch } = query;
  const reload = useCallback(async () => {
    const result = await refetch();
    setFailedOver(result.isError ? result.dataUpdatedAt : null);
  }, [refetch]);
  return (
    <PullToRefresh onRefresh={reload}>
      <ScrollScreen testId="home-screen" contentStyle={{ padding: 24, gap: 24, boxSizing: 'border-box' }}>
        <HomeHeader searchReady={loadedWithoutError} onSearch={() => setSearching(true)} onThemeError={() => setThemeError(true)} />
        <LibrarySearchOverlay visible={searching} onClose={() => setSearching(false)} />
        {themeError ? <AppText as="p" role="alert">{t('home.themeError')}</AppText> : null}
        {query.data && !(query.isError && failedOver === query.dataUpdatedAt) ? (
          <HomeContentView data={query.data} active={active && focused} prompt={prompt} />
        ) : query.isError ? (
          <ScreenState kind="error" title={t('home.loadError')} actionLabel={t('common.startup.retry')} onAction={() => void reload()} />
        ) : (
          <HomeLoading />
        )}
      </ScrollScreen>
    </PullToRefresh>
  );
}
