import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { TavrinLoading } from '@/kit/TavrinLoading';
import type { ImportProgress } from '@/sync/import';

/**
 * The blocking view while a library moves between this device and a cloud, with the step it is at: over
 * the page, or as the whole screen.
 */
export function LibraryTransferLoading({ progress, presentation = 'overlay' }: { progress: ImportProgress | null; presentation?: 'overlay' | 'screen' }) {
  const { t } = useTranslation();
  return (
    <TavrinLoading presentation={presentation} delayMs={0} label={t('libraryTransfer.title')}>
      <div data-testid="library-transfer" style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 6, maxWidth: 360, textAlign: 'center' }}>
        <AppText as="p" style={{ fontWeight: 600 }}>{t('libraryTransfer.title')}</AppText>
        {progress ? (
          <AppText as="p" role="status">
            {t(`libraryTransfer.${progress.phase}`)}
            {progress.phase === 'attachments' ? ` ${t('libraryTransfer.count', { completed: progress.completed, total: progress.total, count: progress.total })}` : ''}
          </AppText>
        ) : null}
        <AppText as="p" style={{ fontSize: 13 }}>{t('libraryTransfer.duration')}</AppText>
        <AppText as="p" style={{ fontSize: 13 }}>{t('libraryTransfer.comfort')}</AppText>
        <AppText as="p" style={{ fontSize: 13 }}>{t('libraryTransfer.keepOpen')}</AppText>
      </div>
    </TavrinLoading>
  );
}
