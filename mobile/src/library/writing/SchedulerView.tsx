import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  addSchedulerDays, type SchedulerModel, type SchedulerTask, schedulerStats, schedulerTags, schedulerTasksFor,
} from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { useThemeColors } from '@/kit/useThemeColors';
import { ResponsiveDialog } from '@/overlay/Modal';
import { SchedulerDatePicker } from './SchedulerDatePicker';
import { SchedulerDeadlineSheet } from './SchedulerDeadlineSheet';
import { SchedulerProgress } from './SchedulerProgress';
import { schedulerTagColors } from './schedulerTagColors';
import { addSchedulerDate, addSchedulerTask, changeSchedulerTask, nextSchedulerTag, removeSchedulerTask } from './schedulerOperations';

type Update = (model: SchedulerModel) => SchedulerModel;
type Filter = 'today' | 'soon' | 'all';

const noonUtc = (date: string) => new Date(`${date}T12:00:00Z`);

/**
 * The scheduler: date sections with their tasks, today's progress and the progress panel. Editable with
 * `onChange` (every change awaited, one at a time per task or date); read-only with a filter otherwise.
 */
export function SchedulerView({ data, today, editable = false, onChange }: {
  data: SchedulerModel;
  today: string;
  editable?: boolean;
  onChange?(update: Update): Promise<void>;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const canEdit = editable && onChange !== undefined;
  const [filter, setFilter] = useState<Filter>('all');
  const [added, setAdded] = useState<string[]>([]);
  const [pending, setPending] = useState<ReadonlySet<string>>(new Set());
  const inFlight = useRef(new Set<string>());
  const [failed, setFailed] = useState(false);
  const [choosingDate, setChoosingDate] = useState(false);
  const [deadlineOf, setDeadlineOf] = useState<SchedulerTask | null>(null);

  const send = async (key: string, update: Update) => {
    if (!onChange || inFlight.current.has(key)) return;
    inFlight.current.add(key);
    setPending(new Set(inFlight.current));
    setFailed(false);
    try {
      await onChange(update);
    } catch {
      setFailed(true);
    } finally {
      inFlight.current.delete(key);
      setPending(new Set(inFlight.current));
    }
  };
  const addDate = (date: string) => {
    setAdded((dates) => (dates.includes(date) ? dates : [...dates, date]));
    void send(`date-${date}`, addSchedulerDate(date));
  };

  const shown = canEdit ? data.tasks : schedulerTasksFor(data, filter, today);
  const shownIds = new Set(shown.map((task) => task.id));
  const dates = [...new Set([...data.dates, ...data.tasks.map((task) => task.date), ...(canEdit ? added : [])])].sort();
  const sections = dates.map((date) => ({ date, tasks: shown.filter((task) => task.date === date), all: data.tasks.filter((task) => task.date === date) }))
    .filter((section) => canEdit || section.tasks.length > 0);
  const todayStats = schedulerStats(schedulerTasksFor(data, 'today', today), today);
  const heading = (date: string) => {
    const day = date === today ? 'scheduler.today' : date === addSchedulerDays(today, 1) ? 'scheduler.tomorrow' : undefined;
    const text = new Intl.DateTimeFormat(i18n.language, { month: 'short', day: 'numeric', weekday: 'short', timeZone: 'UTC' }).format(noonUtc(date));
    return day === undefined ? text : `${t(day)} · ${text}`;
  };

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 14 }} data-testid="scheduler-view">
      {!canEdit && (
        <SegmentedControl<Filter> value={filter} onChange={setFilter} label={t('scheduler.filter')}
          options={(['today', 'soon', 'all'] as const).map((view) => ({ value: view, label: `${t(`scheduler.filters.${view}`)} ${schedulerTasksFor(data, view, today).length}` }))} />
      )}
      {canEdit && (
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
          <Button label={t('scheduler.today')} size="sm" variant="secondary" onPress={() => addDate(today)} />
          <Button label={t('scheduler.tomorrow')} size="sm" variant="secondary" onPress={() => addDate(addSchedulerDays(today, 1))} />
          <Button label={t('scheduler.chooseDate')} size="sm" variant="secondary" prefixIcon="calendar" onPress={() => setChoosingDate(true)} />
        </div>
      )}
      <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }} data-testid="scheduler-today-progress">
        {`${t('scheduler.todayProgress')} · ${t('scheduler.doneCount', { done: todayStats.done, total: todayStats.total })}`}
      </AppText>
      {failed && <AppText role="alert" className="text-sm" style={{ color: colors.error }}>{t('scheduler.error')}</AppText>}
      {dates.length === 0 ? (
        <div>
          <AppText as="p" style={{ fontWeight: 600 }}>{t('scheduler.empty')}</AppText>
          <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.emptyHint')}</AppText>
        </div>
      ) : sections.length === 0 ? (
        <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.noMatches')}</AppText>
      ) : sections.map((section) => {
        const done = section.all.filter((task) => task.done).length;
        return (
          <section key={section.date} data-testid="scheduler-section" data-date={section.date} style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
            <div style={{ display: 'flex', justifyContent: 'space-between' }}>
              <AppText as="h3" style={{ fontWeight: 600 }}>{heading(section.date)}</AppText>
              <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('scheduler.doneCount', { done, total: section.all.length })}</AppText>
            </div>
            {section.tasks.filter((task) => shownIds.has(task.id)).map((task) => (
              <TaskRow key={task.id} task={task} today={today} editable={canEdit} pending={pending.has(task.id)}
                onChange={(update) => void send(task.id, changeSchedulerTask(task.id, update))}
                onRemove={() => void send(task.id, removeSchedulerTask(task.id))}
                onDeadline={() => setDeadlineOf(task)} />
            ))}
            {canEdit && <AddTaskRow onAdd={(text, tag) => void send(`add-${section.date}-${text}`, addSchedulerTask(section.date, text, tag))} />}
          </section>
        );
      })}
      {dates.length > 0 && <SchedulerProgress data={data} today={today} />}
      <ResponsiveDialog visible={choosingDate} title={t('scheduler.chooseDate')} onClose={() => setChoosingDate(false)} icon="calendar">
        <SchedulerDatePicker start={today} onChoose={(date) => {
          setChoosingDate(false);
          addDate(date);
        }} />
      </ResponsiveDialog>
      {deadlineOf && (
        <SchedulerDeadlineSheet visible today={today} due={deadlineOf.due} rescheduling={deadlineOf.due !== undefined} onClose={() => setDeadlineOf(null)}
          onChoose={(due) => {
            const id = deadlineOf.id;
            setDeadlineOf(null);
            void send(id, changeSchedulerTask(id, ({ due: _old, ...task }) => (due === undefined ? task : { ...task, due })));
          }} />
      )}
    </div>
  );
}

function TaskRow({ task, today, editable, pending, onChange, onRemove, onDeadline }: {
  task: SchedulerTask;
  today: string;
  editable: boolean;
  pending: boolean;
  onChange(update: (task: SchedulerTask) => SchedulerTask): void;
  onRemove(): void;
  onDeadline(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [text, setText] = useState(task.text);
  const overdue = !task.done && task.due !== undefined && task.due < today;
  const toggle = () => onChange((current) => ({ ...current, done: !current.done }));
  const commit = () => {
    const trimmed = text.trim();
    if (trimmed === '') setText(task.text);
    else if (trimmed !== task.text) onChange((current) => ({ ...current, text: trimmed }));
  };
  const tagColors = schedulerTagColors(colors, task.tag);
  const tagLabel = task.tag === undefined ? undefined : (schedulerTags as readonly string[]).includes(task.tag) ? t(`scheduler.${task.tag}`) : task.tag;
  return (
    <div data-testid="scheduler-task" data-done={task.done || undefined}
      style={{ display: 'flex', alignItems: 'center', gap: 8, opacity: pending ? 0.5 : 1, pointerEvents: pending ? 'none' : undefined }}>
      <input type="checkbox" checked={task.done} disabled={pending} aria-label={task.text} onChange={toggle} />
      {editable ? (
        <input value={text} aria-label={t('scheduler.taskText')} disabled={pending} onChange={(input) => setText(input.target.value)} onBlur={commit}
          onKeyDown={(key) => {
            if (key.key === 'Enter' && !key.nativeEvent.isComposing) commit();
          }}
          style={{ flex: 1, minWidth: 0, font: 'inherit', border: 'none', background: 'transparent', color: colors.onSurface, textDecoration: task.done ? 'line-through' : undefined }} />
      ) : (
        <span role="button" tabIndex={0} onClick={toggle} style={{ flex: 1, cursor: 'pointer', textDecoration: task.done ? 'line-through' : undefined }}>{task.text}</span>
      )}
      {task.due !== undefined && (
        <span style={{ fontSize: 12, color: overdue ? colors.error : colors.onSurfaceVariant }}>⚑ {`${Number(task.due.slice(5, 7))}/${Number(task.due.slice(8))}`}</span>
      )}
      {editable ? (
        <>
          <button type="button" disabled={pending} data-testid="scheduler-tag"
            style={{ fontSize: 12, padding: '3px 10px', borderRadius: 999, border: 'none', cursor: 'pointer',
              background: task.tag === undefined ? 'transparent' : tagColors.background, color: task.tag === undefined ? colors.onSurfaceVariant : tagColors.text }}
            onClick={() => onChange(({ tag, ...current }) => {
              const next = nextSchedulerTag(tag);
              return next === undefined ? current : { ...current, tag: next };
            })}>{tagLabel ?? t('scheduler.noTag')}</button>
          <IconButton icon="flag" iconSize={18} accessibilityLabel={t('scheduler.due')} disabled={pending} onPress={onDeadline} />
          <IconButton icon="close" iconSize={18} accessibilityLabel={t('scheduler.remove')} disabled={pending} onPress={onRemove} />
        </>
      ) : tagLabel !== undefined && <span style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{tagLabel}</span>}
    </div>
  );
}

function AddTaskRow({ onAdd }: { onAdd(text: string, tag?: string): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [text, setText] = useState('');
  const [tag, setTag] = useState<string | undefined>(undefined);
  const submit = () => {
    const trimmed = text.trim();
    if (trimmed === '') return;
    onAdd(trimmed, tag);
    setText('');
  };
  return (
    <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
      <input value={text} placeholder={t('scheduler.addTask')} aria-label={t('scheduler.addTask')} data-testid="scheduler-add-task"
        onChange={(input) => setText(input.target.value)}
        onKeyDown={(key) => {
          if (key.key === 'Enter' && !key.nativeEvent.isComposing) submit();
        }}
        style={{ flex: 1, minWidth: 0, font: 'inherit', padding: '6px 8px', borderRadius: 8, border: `1px dashed ${colors.outlineVariant}`, background: 'transparent', color: colors.onSurface }} />
      <Button label={tag === undefined ? t('scheduler.noTag') : t(`scheduler.${tag}`)} size="sm" variant="ghost" onPress={() => setTag(nextSchedulerTag(tag))} />
    </div>
  );
}
