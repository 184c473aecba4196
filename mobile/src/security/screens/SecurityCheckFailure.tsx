import { useTranslation } from 'react-i18next';
import { ScreenState } from '@/kit/StateNotice';

/** The screen shown when the lock state cannot be read: access stays paused until `onRetry` succeeds. */
export function SecurityCheckFailure({ onRetry }: { onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <ScreenState kind="error" title={t('security.checkFailed')} description={t('security.checkFailedDescription')}
      actionLabel={t('common.renderFailure.retry')} onAction={onRetry} />
  );
}
