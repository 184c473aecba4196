import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { ScreenHeader } from '@/kit/headers';
import { TooltipIconButton } from '@/kit/TooltipIconButton';
import { Screen } from '@/layout/Screen';
import { useBack } from '@/library/useBack';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import { routes } from '@/routing/routes';
import { useTheme } from '@/theme/ThemeContext';
import { ResourceLibrary } from './ResourceLibrary';

/** The resources page: of every book, or of one book when `bookId` is given; `?resourceId=` opens an entry. */
export function ResourcesScreen({ bookId }: { bookId?: string }) {
  const { t } = useTranslation();
  useScreenActivity('resources');
  const theme = useTheme();
  const back = useBack(routes.library);
  const [params] = useSearchParams();
  const dark = theme.colorScheme === 'dark';
  const resourceId = params.get('resourceId') ?? undefined;
  return (
    <Screen testId="resources-screen" constrainWidth={false} contentStyle={{ padding: 24, gap: 16, boxSizing: 'border-box', height: '100%', display: 'flex', flexDirection: 'column' }}>
      <ScreenHeader title={t('resources.title')} onBack={back} actions={(
        <TooltipIconButton icon="moon" accessibilityLabel={t(dark ? 'navigation.accessibility.lightMode' : 'navigation.accessibility.darkMode')}
          onPress={() => void theme.setPreference(dark ? 'light' : 'dark').catch(() => undefined)} />
      )} />
      <ResourceLibrary key={`${bookId ?? ''}:${resourceId ?? ''}`} fixedBookId={bookId} initialResourceId={resourceId} />
    </Screen>
  );
}
