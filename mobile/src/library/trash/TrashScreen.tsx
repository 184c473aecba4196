import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { ScreenHeader } from '@/kit/headers';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { ScrollScreen } from '@/layout/Screen';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import { routes } from '@/routing/routes';
import { useBack } from '../useBack';
import { TrashItemCard } from './TrashItemCard';
import { useTrash } from './useTrash';

/** The trash: deleted books and writing until their purge, each restorable one at a time. */
export function TrashScreen() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  useScreenActivity('trash');
  const trash = useTrash();
  const [restoreFailed, setRestoreFailed] = useState(false);
  const back = useBack(routes.library);
  const restore = async (item: (typeof trash.items)[number]) => {
    setRestoreFailed(false);
    const restored = await trash.restore(item);
    if (!restored) setRestoreFailed(true);
  };
  let body;
  if (trash.loading) body = <ScreenState kind="loading" loadingPresentation="delayed" title={t('home.loading')} />;
  else if (trash.failed) body = <ScreenState kind="error" title={t('home.loadError')} actionLabel={t('common.startup.retry')} onAction={trash.reload} />;
  else {
    body = (
      <>
        {restoreFailed ? <AppText as="p" role="alert" data-testid="trash-restore-error" style={{ color: colors.error }}>{t('library.trash.restoreError')}</AppText> : null}
        <CoachmarkTarget id="trash.retention">
          <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('library.trash.hint')}</AppText>
        </CoachmarkTarget>
        {trash.items.length === 0 ? (
          <AppText as="p" data-testid="trash-empty" style={{ padding: '24px 0', textAlign: 'center', color: colors.onSurfaceVariant }}>{t('library.trash.empty')}</AppText>
        ) : (
          <div role="list" data-testid="trash-list" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
            {trash.items.map((item, index) => (
              <TrashItemCard key={`${item.entityType}:${item.id}`} item={item} control={{
                waiting: trash.restoringId !== null,
                restoring: trash.restoringId === item.id,
                guided: index === 0,
                onRestore: () => void restore(item),
              }} />
            ))}
          </div>
        )}
      </>
    );
  }
  return (
    <ScrollScreen testId="trash-screen" contentStyle={{ padding: 24, gap: 16, boxSizing: 'border-box' }}>
      <ScreenHeader title={t('library.trash.title')} onBack={back} />
      {body}
    </ScrollScreen>
  );
}
