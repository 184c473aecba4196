import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { timelineCast, timelineGroups, timelineStats, type TimelineEvent, type TimelineModel } from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResponsiveLayout } from '@/layout/responsiveLayout';
import { useElementWidth } from '../useElementWidth';
import { saveTimelinePosters, timelinePosters } from './timelinePoster';

const OUTLINE_WIDTH = 1024;

/** Columns of the snake layout for a width already divided by the font scale. */
export function timelineColumns(width: number): number {
  if (width < 310) return 1;
  if (width < 660) return 2;
  if (width < 960) return 3;
  return 4;
}

const shown = (event: TimelineEvent) => event.title.trim() !== '' || event.time.trim() !== '' || event.description.trim() !== '';

/** The timeline to read: a cast filter, the summary, an outline on wide windows, the snake of events and the image export. */
export function TimelineReadView({ content, title, subtitle, onJump, fontScale = 1 }: {
  content: TimelineModel;
  title: string;
  subtitle?: string;
  onJump?(element: HTMLElement): void;
  fontScale?: number;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const { viewportWidth } = useResponsiveLayout();
  const [filter, setFilter] = useState<string | null>(null);
  const [outline, setOutline] = useState(false);
  const [exportFailed, setExportFailed] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [box, width] = useElementWidth<HTMLDivElement>();
  const cards = useRef(new Map<string, HTMLElement>());

  const events = content.events.filter(shown);
  const all = timelineStats(events, content.timeKind);
  const active = filter !== null && all.cast.some((entry) => entry.name === filter) ? filter : null;
  const visible = active === null ? events : events.filter((event) => timelineCast(event.cast).includes(active));
  const stats = timelineStats(visible, content.timeKind);
  const summary = [
    active === null ? t('timeline.count', { count: stats.total }) : t('timeline.visible', { visible: visible.length, total: events.length, count: events.length }),
    stats.range,
    ...(stats.acts > 0 ? [t('timeline.acts', { count: stats.acts })] : []),
  ].filter((part) => part !== '').join(' · ');
  const groups = timelineGroups(visible);
  const columns = timelineColumns((width || 0) / fontScale);
  const chip = (name: string, count: number | undefined, selected: boolean, onPress: () => void) => (
    <button key={name} type="button" aria-pressed={selected} onClick={onPress}
      style={{ fontSize: 12, padding: '3px 10px', borderRadius: 999, border: `1px solid ${selected ? colors.primary : colors.outlineVariant}`,
        background: selected ? colors.primary : 'transparent', color: selected ? colors.onPrimary : colors.onSurfaceVariant, cursor: 'pointer' }}>
      {count === undefined ? name : `${name} ${count}`}
    </button>
  );

  const exportImage = async () => {
    setExporting(true);
    setExportFailed(false);
    try {
      const pages = timelinePosters(visible, {
        title, subtitle, summary, footer: new Intl.DateTimeFormat(i18n.language, { dateStyle: 'long' }).format(new Date()),
        noAct: t('timeline.noAct'), untitled: t('timeline.untitled'), noTime: t('timeline.noTime'),
      });
      await saveTimelinePosters(pages, title || t('timeline.untitled'));
    } catch {
      setExportFailed(true);
    } finally {
      setExporting(false);
    }
  };

  let position = 0;
  return (
    <div ref={box} style={{ display: 'flex', flexDirection: 'column', gap: 14 }} data-testid="timeline-read-view">
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8 }}>
        <AppText className="text-sm" style={{ color: colors.onSurfaceVariant, flex: 1 }} data-testid="timeline-read-summary">{summary}</AppText>
        {viewportWidth >= OUTLINE_WIDTH && onJump && <Button label={t('timeline.outline')} size="sm" variant="ghost" onPress={() => setOutline((open) => !open)} />}
        <Button label={t('timeline.png')} size="sm" variant="secondary" prefixIcon="download" loading={exporting} onPress={() => void exportImage()} />
      </div>
      {exportFailed && <AppText role="alert" className="text-sm" style={{ color: colors.error }}>{t('timeline.exportError')}</AppText>}
      {all.cast.length > 0 && (
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          {chip(t('timeline.all'), undefined, active === null, () => setFilter(null))}
          {all.cast.map((entry) => chip(entry.name, entry.count, active === entry.name, () => setFilter(entry.name)))}
        </div>
      )}
      {outline && onJump && (
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          {visible.map((event, index) => chip(`${index + 1}. ${event.title.trim() || t('timeline.untitled')}`, undefined, false, () => {
            const card = cards.current.get(event.id);
            if (card) onJump(card);
          }))}
        </div>
      )}
      {groups.map((group) => {
        const rows: TimelineEvent[][] = [];
        for (let start = 0; start < group.events.length; start += columns) rows.push(group.events.slice(start, start + columns));
        return (
          <section key={group.id} style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
            {(groups.length > 1 || group.act.trim() !== '') && (
              <AppText as="h3" style={{ fontWeight: 600, color: colors.primary }}>{`${group.act.trim() || t('timeline.noAct')} · ${group.events.length}`}</AppText>
            )}
            {rows.map((row, rowIndex) => (
              <div key={row[0].id} style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: 12, direction: rowIndex % 2 === 1 ? 'rtl' : 'ltr',
                borderTop: rowIndex > 0 ? `2px solid ${colors.outlineVariant}` : undefined, borderRadius: 16, paddingTop: rowIndex > 0 ? 10 : 0 }}>
                {row.map((event) => {
                  position += 1;
                  return (
                    <article key={event.id} data-testid="timeline-read-event" data-position={position} ref={(element) => {
                      if (element) cards.current.set(event.id, element);
                    }} style={{ direction: 'ltr', display: 'flex', flexDirection: 'column', gap: 4, padding: 12, borderRadius: 12, border: `1px solid ${colors.outlineVariant}` }}>
                      <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{event.time.trim() || t('timeline.noTime')} ●</AppText>
                      <AppText style={{ fontWeight: 600 }}>{event.title.trim() || t('timeline.untitled')}</AppText>
                      {event.description.trim() !== '' && <AppText className="text-sm" style={{ whiteSpace: 'pre-wrap' }}>{event.description}</AppText>}
                      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 4 }}>
                        {timelineCast(event.cast).map((name) => chip(name, undefined, active === name, () => setFilter(name)))}
                      </div>
                    </article>
                  );
                })}
              </div>
            ))}
          </section>
        );
      })}
    </div>
  );
}
