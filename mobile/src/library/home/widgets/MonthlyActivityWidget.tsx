import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { activityLevel, homeActivity } from './homeActivity';

/** This month's activity: the count, the zone, a month grid from Monday coloured by level, the legend and the streak. */
export function MonthlyActivityWidget({ documents, timeZone }: { documents: readonly { updatedAt: string }[]; timeZone: string }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const activity = homeActivity(documents, useAppClock(), timeZone);
  const levels = [colors.surfaceContainerHigh, colors.activityGrass1, colors.activityGrass2, colors.activityGrass3, colors.activityGrass4];
  const weekday = new Intl.DateTimeFormat(i18n.resolvedLanguage ?? 'en', { weekday: 'narrow', timeZone: 'UTC' });
  const month = activity.today.slice(0, 7);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }} data-testid="activity-widget">
      <AppText className="text-sm" style={{ color: colors.onSurface }}>{t('library.home.activityCount', { count: activity.monthTotal })}</AppText>
      <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{activity.timeZone}</AppText>
      <div role="grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 3 }}>
        {activity.days.slice(0, 7).map((day) => (
          <AppText key={`head-${day}`} className="text-xs" style={{ textAlign: 'center', color: colors.onSurfaceVariant }}>
            {weekday.format(Date.parse(`${day}T12:00:00Z`))}
          </AppText>
        ))}
        {activity.days.map((day) => {
          const count = activity.counts[day] ?? 0;
          const inMonth = day.startsWith(month);
          return (
            <span key={day} role="gridcell" title={inMonth ? `${day}: ${count}` : undefined} data-level={inMonth ? activityLevel(count) : undefined}
              style={{ aspectRatio: '1 / 1', borderRadius: 3, background: inMonth ? levels[activityLevel(count)] : 'transparent',
                outline: day === activity.today ? `1.5px solid ${colors.activityTodayBorder}` : undefined }} />
          );
        })}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 3 }}>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.home.activityLess')}</AppText>
        {levels.map((color, level) => <span key={level} style={{ width: 10, height: 10, borderRadius: 2, background: color }} />)}
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.home.activityMore')}</AppText>
      </div>
      <AppText className="text-xs" data-testid="activity-streak" style={{ color: colors.onSurface }}>
        {`${t('library.home.streakCount', { count: activity.streak })} · ${t(activity.activeToday ? 'library.home.streakToday' : 'library.home.streakPrompt')}`}
      </AppText>
    </div>
  );
}
