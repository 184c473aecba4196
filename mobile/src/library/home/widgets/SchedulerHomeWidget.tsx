import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useLocalContent } from '@/content';
import { modelAdapter } from '@/editor/autosave/modelAdapter';
import { type SchedulerModel, type SchedulerTask, schedulerStats, serializeScheduler } from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';
import { useLibraryQuery } from '../../libraryQuery';
import { SchedulerDeadlineSheet } from '../../writing/SchedulerDeadlineSheet';
import { formChange, schedulerAdapter } from '../../writing/changeModel';
import { useSchedulerToday } from '../../writing/useSchedulerToday';
import { DayBadgeLabel } from './SchedulerDueBadge';
import { type LatestScheduler, loadLatestScheduler, tasksByDue } from './schedulerSummary';

const LONG_PRESS_MS = 400;
const TAP_SUPPRESS_MS = 600;

/** The scheduler's saves: its guarded change, or the draft path for documents the prose editor owns. */
const schedulerSaves = modelAdapter(schedulerAdapter, formChange(schedulerAdapter));

/**
 * Saves a change of the latest scheduler over the document the widget read, never over an edit made
 * meanwhile elsewhere ("EDIT_CHANGED_EXTERNALLY" then).
 */
export function saveSchedulerChange(
  store: Parameters<typeof schedulerSaves.persist>[0],
  read: LatestScheduler,
  update: (model: SchedulerModel) => SchedulerModel,
) {
  const next = { ...read.document, body: serializeScheduler(update(read.model)) };
  return schedulerSaves.persist(store, read.document, next);
}

const replaceTask = (id: string, change: (task: SchedulerTask) => SchedulerTask) => (model: SchedulerModel): SchedulerModel =>
  ({ ...model, tasks: model.tasks.map((task) => (task.id === id ? change(task) : task)) });

/** The latest scheduler on the home: tasks with check boxes and day badges, rescheduling, the counts. */
export function SchedulerHomeWidget({ active }: { active: boolean }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const { getRepository } = useLocalContent();
  const today = useSchedulerToday();
  const { query } = useLibraryQuery<LatestScheduler | null>({
    name: 'latest-scheduler', active, staleTime: 0, gcTime: 120_000,
    load: async (repository) => loadLatestScheduler(await repository(), await bookPassword.protectedBookIds()),
  });
  const [failed, setFailed] = useState(false);
  const [pending, setPending] = useState<ReadonlySet<string>>(new Set());
  const [rescheduling, setRescheduling] = useState<SchedulerTask | null>(null);
  const suppressTap = useRef(0);
  const pressTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const latest = query.data;
  const change = async (taskId: string, update: (model: SchedulerModel) => SchedulerModel) => {
    if (!latest || pending.has(taskId)) return;
    setPending((keys) => new Set([...keys, taskId]));
    setFailed(false);
    try {
      await saveSchedulerChange(await getRepository(), latest, update);
    } catch {
      setFailed(true);
    } finally {
      setPending((keys) => new Set([...keys].filter((key) => key !== taskId)));
      void query.refetch();
    }
  };

  if (query.isPending && !latest) return <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.loading')}</AppText>;
  if (!latest) return <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.empty')}</AppText>;
  const open = () => navigate(routes.note(latest.document.id));
  const stats = schedulerStats(latest.model.tasks, today);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }} data-testid="scheduler-widget">
      <div>
        <AppText className="text-sm" style={{ fontWeight: 600, color: colors.onSurface }}>{latest.document.title || t('reading.untitled')}</AppText>
        <AppText className="text-xs" style={{ marginLeft: 8, color: colors.onSurfaceVariant }}>{t('scheduler.latest')}</AppText>
      </div>
      <ul style={{ listStyle: 'none', margin: 0, padding: 0, maxHeight: 280, overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {tasksByDue(latest.model).map((task) => (
          <li key={task.id} style={{ display: 'flex', alignItems: 'center', gap: 8, opacity: pending.has(task.id) ? 0.5 : 1 }}>
            <input type="checkbox" checked={task.done} disabled={pending.has(task.id)} aria-label={task.text}
              onChange={() => void change(task.id, replaceTask(task.id, (value) => ({ ...value, done: !value.done })))} />
            <button type="button" style={{ flex: 1, minWidth: 0, textAlign: 'left', background: 'none', border: 'none', cursor: 'pointer', padding: 0 }}
              onPointerDown={() => {
                pressTimer.current = setTimeout(() => {
                  suppressTap.current = Date.now() + TAP_SUPPRESS_MS;
                  setRescheduling(task);
                }, LONG_PRESS_MS);
              }}
              onPointerUp={() => clearTimeout(pressTimer.current)}
              onPointerLeave={() => clearTimeout(pressTimer.current)}
              onClick={() => {
                if (Date.now() < suppressTap.current) return;
                open();
              }}>
              <AppText className="text-sm" style={{ color: colors.onSurface, textDecoration: task.done ? 'line-through' : undefined }}>{task.text}</AppText>
              {task.tag ? <AppText className="text-xs" style={{ marginLeft: 6, color: colors.onSurfaceVariant }}>{task.tag}</AppText> : null}
            </button>
            <button type="button" onClick={() => setRescheduling(task)} aria-label={t('scheduler.postpone')}
              style={{ background: 'none', border: 'none', padding: 0, cursor: 'pointer', opacity: task.done ? 0.6 : 1 }}>
              <DayBadgeLabel date={task.due ?? task.date} today={today} />
            </button>
          </li>
        ))}
      </ul>
      <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>
        {t('scheduler.summary', { done: stats.done, total: stats.total, remaining: stats.remaining })}
      </AppText>
      {failed ? <AppText className="text-xs" role="alert" style={{ color: colors.error }}>{t('scheduler.error')}</AppText> : null}
      <Button label={t('scheduler.more')} variant="ghost" size="sm" onPress={open} />
      {rescheduling ? (
        <SchedulerDeadlineSheet visible rescheduling today={today} due={rescheduling.due ?? rescheduling.date}
          onClose={() => setRescheduling(null)}
          onChoose={(due) => {
            const id = rescheduling.id;
            setRescheduling(null);
            void change(id, replaceTask(id, (value) => {
              const { due: _old, ...rest } = value;
              return due === undefined ? rest : { ...rest, due };
            }));
          }} />
      ) : null}
    </div>
  );
}
