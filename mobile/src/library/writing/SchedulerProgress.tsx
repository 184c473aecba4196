import { useTranslation } from 'react-i18next';
import { type SchedulerModel, schedulerStats, schedulerTasksFor } from '@/formats';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { schedulerTagColors } from './schedulerTagColors';

const RADIUS = 40;
const STROKE = 9;
const SOON_LIMIT = 6;
const TAG_LIMIT = 5;

/** Tasks grouped by tag (no tag is its own group): most tasks first, then higher percentage, then name; five at most. */
export function schedulerTagGroups(model: SchedulerModel, today: string) {
  const groups = new Map<string, typeof model.tasks[number][]>();
  for (const task of model.tasks) groups.set(task.tag ?? '', [...(groups.get(task.tag ?? '') ?? []), task]);
  return [...groups].map(([tag, tasks]) => ({ tag, stats: schedulerStats(tasks, today) }))
    .sort((a, b) => b.stats.total - a.stats.total || b.stats.percent - a.stats.percent || a.tag.localeCompare(b.tag))
    .slice(0, TAG_LIMIT);
}

function Bar({ label, percent, color }: { label: string; percent: number; color: string }) {
  const colors = useThemeColors();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
      <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{label}</AppText>
      <div style={{ height: 6, borderRadius: 3, background: colors.surfaceContainerHigh }}>
        <div style={{ width: `${percent}%`, height: '100%', borderRadius: 3, background: color, transition: 'width 300ms' }} />
      </div>
    </div>
  );
}

/** The scheduler's progress panel: a ring of all tasks, counts, and bars by date, by tag and of what is soon due. */
export function SchedulerProgress({ data, today }: { data: SchedulerModel; today: string }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const stats = schedulerStats(data.tasks, today);
  if (stats.total === 0) return <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.emptyChart')}</AppText>;
  const circumference = 2 * Math.PI * RADIUS;
  const reduced = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  const soon = [...schedulerTasksFor(data, 'soon', today)].sort((a, b) => (a.due ?? '').localeCompare(b.due ?? '')).slice(0, SOON_LIMIT);
  return (
    <section data-testid="scheduler-progress" style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: 12, borderRadius: 12, border: `1px solid ${colors.outlineVariant}` }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 16 }}>
        <svg width={2 * (RADIUS + STROKE)} height={2 * (RADIUS + STROKE)} role="img" aria-label={`${stats.percent}%`}>
          <circle cx={RADIUS + STROKE} cy={RADIUS + STROKE} r={RADIUS} fill="none" stroke={colors.surfaceContainerHigh} strokeWidth={STROKE} />
          <circle cx={RADIUS + STROKE} cy={RADIUS + STROKE} r={RADIUS} fill="none" stroke={colors.primary} strokeWidth={STROKE} strokeLinecap="round"
            strokeDasharray={circumference} strokeDashoffset={circumference * (1 - stats.percent / 100)}
            transform={`rotate(-90 ${RADIUS + STROKE} ${RADIUS + STROKE})`} style={{ transition: reduced ? undefined : 'stroke-dashoffset 400ms' }} />
          <text x="50%" y="50%" dominantBaseline="middle" textAnchor="middle" fill={colors.onSurface} fontSize={16}>{`${stats.percent}%`}</text>
        </svg>
        <AppText className="text-sm">{t('scheduler.progressCounts', { done: stats.done, remaining: stats.remaining, overdue: stats.overdue })}</AppText>
      </div>
      <AppText className="text-sm" style={{ fontWeight: 600 }}>{t('scheduler.byDate')}</AppText>
      {data.dates.map((date) => {
        const day = schedulerStats(data.tasks.filter((task) => task.date === date), today);
        return <Bar key={date} label={t('scheduler.dateProgress', { date, done: day.done, total: day.total })} percent={day.percent} color={colors.primary} />;
      })}
      <AppText className="text-sm" style={{ fontWeight: 600 }}>{t('scheduler.byTag')}</AppText>
      {schedulerTagGroups(data, today).map(({ tag, stats: group }) => (
        <Bar key={tag} label={`${tag === '' ? t('scheduler.noTag') : t(`scheduler.${tag}`, { defaultValue: tag })} · ${group.done}/${group.total}`}
          percent={group.percent} color={schedulerTagColors(colors, tag === '' ? undefined : tag).bar} />
      ))}
      <AppText className="text-sm" style={{ fontWeight: 600 }}>{t('scheduler.soon')}</AppText>
      {soon.map((task) => <AppText key={task.id} className="text-sm">{`${task.due} · ${task.text}`}</AppText>)}
    </section>
  );
}
