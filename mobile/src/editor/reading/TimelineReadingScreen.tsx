import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { WritingViewToggle } from '@/editor/toolbar';
import type { TimelineModel } from '@/formats';
import { IconButton } from '@/kit/Button';
import { TimelineReadView } from '@/library/writing';
import { routes } from '@/routing/routes';
import { useTheme } from '@/theme/ThemeContext';
import { ReadingCardLayout } from './ReadingCardLayout';

interface TimelineReadingScreenProps {
  model: TimelineModel;
  document: { id: string; title: string; bookTitle?: string; updatedAt: string };
  onMore(): void;
}

/** The reading screen of a timeline: the write/preview toggle, light and dark, the menu, then the timeline on the card layout. */
export function TimelineReadingScreen({ model, document, onMore }: TimelineReadingScreenProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const theme = useTheme();
  const dark = theme.colorScheme === 'dark';
  return (
    <ReadingCardLayout title={t('timeline.title')} document={document} actions={(
      <>
        <WritingViewToggle preview onChange={(preview) => {
          if (!preview) navigate(routes.editNote(document.id));
        }} />
        <IconButton icon={dark ? 'sun' : 'moon'} accessibilityLabel={t(dark ? 'my.appearance.light' : 'my.appearance.dark')}
          onPress={() => void theme.setPreference(dark ? 'light' : 'dark')} />
        <IconButton icon="vertical-dots" accessibilityLabel={t('reading.more')} onPress={onMore} />
      </>
    )}>
      {(jumps) => <TimelineReadView content={model} title={document.title.trim() || t('reading.untitled')} subtitle={document.bookTitle} onJump={jumps.toElement} />}
    </ReadingCardLayout>
  );
}
