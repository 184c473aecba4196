import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useLocalContent } from '@/content';
import { parseScheduler } from '@/formats';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { useSync } from '@/sync/context/SyncProvider';
import { useSchedulerToday } from '../../writing/useSchedulerToday';
import { dayBadge, earliestDueTask } from './schedulerSummary';

/** A task's day badge ("D-DAY", "D-3", "D+2"): past dates in the error colour. */
export function DayBadgeLabel({ date, today, title }: { date: string; today: string; title?: string }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const badge = dayBadge(date, today);
  const [background, color] = badge.tone === 'today' ? [colors.primary, colors.onPrimary]
    : badge.tone === 'past' ? [colors.errorContainer, colors.onErrorContainer] : [colors.surfaceContainerHigh, colors.onSurface];
  return (
    <AppText className="text-xs" title={title} data-testid="day-badge"
      style={{ padding: '2px 8px', borderRadius: 9999, background, color, fontWeight: 600, whiteSpace: 'nowrap' }}>
      {t(badge.key, { days: badge.days })}
    </AppText>
  );
}

/**
 * The due badge of a scheduler's card: its open task due first (hover shows the task), read through the
 * query "scheduler-summary" keyed by the document and its time. Nothing for protected books.
 */
export function SchedulerDueBadge({ document }: { document: { id: string; updatedAt: string; bookProtected?: boolean } }) {
  const { getRepository } = useLocalContent();
  const { providerKind, ready } = useSync();
  const today = useSchedulerToday();
  const query = useQuery({
    queryKey: ['scheduler-summary', providerKind ?? null, document.id, document.updatedAt],
    queryFn: async () => {
      const stored = await (await getRepository()).getDocument(document.id);
      const model = stored === undefined ? undefined : parseScheduler(stored.body);
      return model === undefined ? null : earliestDueTask(model) ?? null;
    },
    enabled: ready && document.bookProtected !== true,
    meta: { persist: false },
  });
  const task = query.data;
  if (document.bookProtected === true || !task?.due) return null;
  return <DayBadgeLabel date={task.due} today={today} title={task.text} />;
}
