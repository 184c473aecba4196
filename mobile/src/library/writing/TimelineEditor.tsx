import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  normalizeTimelineCast, newTimelineEvent, sortTimeline, timelineCast, timelineStats, type TimelineEvent, type TimelineModel,
  type TimelineTimeKind,
} from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { Toggle } from '@/kit/Toggle';
import { useThemeColors } from '@/kit/useThemeColors';

type Update = (model: TimelineModel) => TimelineModel;

const TIME_KINDS: readonly TimelineTimeKind[] = ['number', 'date', 'clock'];
const PLACEHOLDERS: Record<TimelineTimeKind, string> = {
  number: 'timeline.timePlaceholder',
  date: 'timeline.datePlaceholder',
  clock: 'timeline.clockPlaceholder',
};
const DESCRIPTION_MAX_HEIGHT = 200;

const replaceEvent = (id: string, change: Partial<TimelineEvent>): Update => (model) =>
  ({ ...model, events: model.events.map((event) => (event.id === id ? { ...event, ...change } : event)) });

/** Moves the event `id` by `delta` places and turns auto-sort off, so the manual order stays. */
export function moveTimelineEvent(model: TimelineModel, id: string, delta: number): TimelineModel {
  const from = model.events.findIndex((event) => event.id === id);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= model.events.length) return { ...model, autoSort: false };
  const events = [...model.events];
  [events[from], events[to]] = [events[to], events[from]];
  return { ...model, events, autoSort: false };
}

/** Puts `event` back at `index`, or at the end when the list is now shorter. */
export function restoreTimelineEvent(model: TimelineModel, event: TimelineEvent, index: number): TimelineModel {
  const events = [...model.events];
  events.splice(Math.min(index, events.length), 0, event);
  return { ...model, events };
}

/** The timeline's editor: the toolbar, the events as editable rows under their sections, add and undo. */
export function TimelineEditor({ data, onChange, onFinish }: { data: TimelineModel; onChange(update: Update): void; onFinish(): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [deleted, setDeleted] = useState<{ event: TimelineEvent; index: number } | null>(null);
  const focusNext = useRef<string | null>(null);
  const stats = timelineStats(data.events, data.timeKind);
  const summary = [t('timeline.count', { count: stats.total }), ...(stats.acts > 0 ? [t('timeline.acts', { count: stats.acts })] : [])].join(' · ');

  // Leaving a field: with auto-sort the list is sorted before it is saved.
  const finish = () => {
    if (data.autoSort) onChange(sortTimeline);
    onFinish();
  };
  const move = (id: string, delta: number) => {
    finish();
    onChange((model) => moveTimelineEvent(model, id, delta));
  };
  const remove = (event: TimelineEvent, index: number) => {
    onChange((model) => ({ ...model, events: model.events.filter((item) => item.id !== event.id) }));
    setDeleted({ event, index });
  };
  const add = () => {
    const last = data.events.at(-1);
    const event = { ...newTimelineEvent(), time: last?.time ?? '', act: last?.act ?? '' };
    focusNext.current = event.id;
    onChange((model) => ({ ...model, events: [...model.events, event] }));
  };

  const field = { border: `1px solid ${colors.outlineVariant}`, borderRadius: 8, padding: '6px 8px', background: colors.surface, color: colors.onSurface, font: 'inherit' };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="timeline-editor">
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 12 }}>
        <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }} data-testid="timeline-summary">{summary}</AppText>
        <Button label={t('timeline.sort')} size="sm" variant="secondary" disabled={data.events.length < 2} onPress={() => {
          onChange(sortTimeline);
          onFinish();
        }} />
        <SegmentedControl<TimelineTimeKind> compact value={data.timeKind} label={t('timeline.timeKind')}
          options={TIME_KINDS.map((kind) => ({ value: kind, label: t(`timeline.${kind}`) }))}
          onChange={(kind) => {
            onChange((model) => (model.autoSort ? sortTimeline({ ...model, timeKind: kind }) : { ...model, timeKind: kind }));
            onFinish();
          }} />
        <label style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
          <Toggle value={data.autoSort} label={t('timeline.autoSort')} onValueChange={(on) => {
            onChange((model) => (on ? sortTimeline({ ...model, autoSort: true }) : { ...model, autoSort: false }));
            onFinish();
          }} />
          <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('timeline.autoSort')}</AppText>
        </label>
      </div>
      {data.autoSort && <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('timeline.autoHint')}</AppText>}
      <ol style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 10 }}>
        {data.events.map((event, index) => {
          const sectionStarts = index === 0 || data.events[index - 1].act.trim() !== event.act.trim();
          return (
            <li key={event.id} data-testid="timeline-event" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
              {sectionStarts && (
                <AppText as="h3" className="text-sm" style={{ fontWeight: 600, color: colors.primary }}>{event.act.trim() || t('timeline.noAct')}</AppText>
              )}
              <div style={{ display: 'flex', flexDirection: 'column', gap: 6, padding: 10, borderRadius: 12, border: `1px solid ${colors.outlineVariant}` }}>
                <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
                  <input aria-label={t('timeline.time')} value={event.time} placeholder={t(PLACEHOLDERS[data.timeKind])}
                    inputMode={data.timeKind === 'number' ? 'numeric' : undefined}
                    ref={(element) => {
                      if (element && focusNext.current === event.id) {
                        focusNext.current = null;
                        element.focus();
                      }
                    }}
                    style={{ ...field, width: data.timeKind === 'date' ? 120 : 86 }}
                    onChange={(input) => onChange(replaceEvent(event.id, { time: input.target.value }))} onBlur={finish} />
                  <input aria-label={t('timeline.eventTitle')} value={event.title} placeholder={t('timeline.titlePlaceholder')} style={{ ...field, flex: 1, minWidth: 0 }}
                    onChange={(input) => onChange(replaceEvent(event.id, { title: input.target.value }))} onBlur={finish} />
                  <IconButton icon="arrow-up" iconSize={18} accessibilityLabel={t('timeline.moveUp')} disabled={index === 0} onPress={() => move(event.id, -1)} />
                  <IconButton icon="arrow-down" iconSize={18} accessibilityLabel={t('timeline.moveDown')} disabled={index === data.events.length - 1}
                    onPress={() => move(event.id, 1)} />
                  <IconButton icon="close" iconSize={18} accessibilityLabel={t('timeline.delete')} onPress={() => remove(event, index)} />
                </div>
                <textarea aria-label={t('timeline.description')} value={event.description} placeholder={t('timeline.descriptionPlaceholder')} rows={2}
                  style={{ ...field, resize: 'none', maxHeight: DESCRIPTION_MAX_HEIGHT, fieldSizing: 'content' } as React.CSSProperties}
                  onChange={(input) => onChange(replaceEvent(event.id, { description: input.target.value }))} onBlur={finish} />
                <div style={{ display: 'flex', gap: 6 }}>
                  <input aria-label={t('timeline.act')} value={event.act} placeholder={t('timeline.actPlaceholder')} style={{ ...field, flex: 1, minWidth: 0 }}
                    onChange={(input) => onChange(replaceEvent(event.id, { act: input.target.value }))} onBlur={finish} />
                  <input aria-label={t('timeline.cast')} value={event.cast} placeholder={t('timeline.castPlaceholder')} style={{ ...field, flex: 1, minWidth: 0 }}
                    onChange={(input) => onChange(replaceEvent(event.id, { cast: input.target.value }))}
                    onBlur={() => {
                      onChange(replaceEvent(event.id, { cast: normalizeTimelineCast(event.cast) }));
                      finish();
                    }} />
                </div>
                {timelineCast(event.cast).length > 0 && (
                  <div style={{ display: 'flex', flexWrap: 'wrap', gap: 4 }}>
                    {timelineCast(event.cast).map((name) => (
                      <span key={name} style={{ fontSize: 12, padding: '2px 8px', borderRadius: 999, background: colors.surfaceContainerHigh, color: colors.onSurfaceVariant }}>{name}</span>
                    ))}
                  </div>
                )}
              </div>
            </li>
          );
        })}
      </ol>
      <Button label={t('timeline.add')} prefixIcon="plus" variant="secondary" onPress={add} />
      {deleted && (
        <div role="status" style={{ display: 'flex', alignItems: 'center', gap: 12, padding: '8px 12px', borderRadius: 10, background: colors.surfaceContainerHigh }}>
          <AppText className="text-sm" style={{ flex: 1 }}>{t('timeline.deleted')}</AppText>
          <Button label={t('timeline.undo')} size="sm" variant="ghost" onPress={() => {
            onChange((model) => restoreTimelineEvent(model, deleted.event, deleted.index));
            setDeleted(null);
            onFinish();
          }} />
        </div>
      )}
    </div>
  );
}
