import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useFormDocument } from '@/editor/autosave';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { DetailHeader } from '@/kit/headers';
import { useThemeColors } from '@/kit/useThemeColors';
import { SchedulerView, saveAtOnce, schedulerAdapter, sessionStatusKey, useSchedulerToday, writingFormAdapter } from '@/library/writing';
import type { DocumentRecord } from '@/records';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';

interface SchedulerReadingScreenProps {
  initial: DocumentRecord;
  onMore(): void;
}

/**
 * The reading screen of a scheduler: today's tasks stay editable, every change is saved at once through the
 * scheduler's guarded write, and back leaves only once everything pending is stored.
 */
export function SchedulerReadingScreen({ initial, onMore }: SchedulerReadingScreenProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const today = useSchedulerToday();
  const [adapter] = useState(() => writingFormAdapter(schedulerAdapter));
  const form = useFormDocument(initial, adapter);
  const failed = form.error || form.conflict;
  const back = async () => {
    if (!(await form.flush())) return;
    goBack(navigate, routes.library);
  };
  return (
    <div data-testid="scheduler-reading" style={{ display: 'flex', flexDirection: 'column', flex: 1, width: '100%', minWidth: 0, height: '100%', background: colors.background }}>
      <DetailHeader title={t('scheduler.title')} onBack={() => void back()}
        actions={<IconButton icon="vertical-dots" accessibilityLabel={t('reading.more')} onPress={onMore} />} />
      <div data-testid="reading-scroll" style={{ flex: 1, overflowY: 'auto', padding: 20, paddingBottom: 'calc(env(safe-area-inset-bottom, 0px) + 100px)' }}>
        <div data-testid="scheduler-reading-content" style={{ maxWidth: 860, margin: '0 auto', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <AppText role="status" aria-live="polite" data-testid="save-state" data-save-error={failed || undefined}
            style={{ fontSize: 13, color: failed ? colors.error : colors.onSurfaceVariant }}>{t(sessionStatusKey('scheduler', form))}</AppText>
          <AppText as="h1" role="heading" aria-level={1} fontRole="heading" style={{ fontSize: 24, lineHeight: '32px', margin: 0 }}>
            {form.title.trim() || t('reading.untitled')}
          </AppText>
          {form.keptCopyId !== undefined && (
            <AppText as="p" className="text-sm" style={{ color: colors.error, margin: 0 }} data-testid="kept-copy">{t('writingSession.keptCopy')}</AppText>
          )}
          {failed && (
            <div data-testid="scheduler-save-error" style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
              <AppText role="alert" style={{ color: colors.error }}>{t('scheduler.error')}</AppText>
              <Button label={t('reading.retry')} size="sm" variant="secondary" onPress={() => void form.flush()} />
            </div>
          )}
          <SchedulerView data={form.data} today={today} editable onChange={saveAtOnce(form)} />
        </div>
      </div>
    </div>
  );
}
