import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  type DiaryModel, diaryMonth, diaryWeek, diaryWeekHeading, isDiaryDate, shiftDiaryDate,
} from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { BottomSheet } from '@/overlay/Modal';
import { useElementWidth } from '../../useElementWidth';
import { type DiaryAppearance, diaryCountries, diaryCountryDefaults, diaryFonts, diaryInk, diaryPapers, diaryTones, useDiaryAppearance } from './diaryAppearance';
import { diaryFontStack, loadDiaryFont } from './diaryFonts';

type View = 'week' | 'month' | 'year';
type Update = (model: DiaryModel) => DiaryModel;

const LINE = 26;
const SWIPE_PX = 66;
const LONG_PRESS_MS = 500;
const DATE_FIELD_WIDTH = 540;

const localDate = (now: Date) =>
  `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
const noonUtc = (date: string) => new Date(`${date}T12:00:00Z`);
const codePoints = (text: string) => [...text].length;

/** Replaces the entry of `date` (the writer drops it when blank). */
export const setDiaryEntry = (date: string, text: string): Update => (model) => ({
  ...model,
  entries: [...model.entries.filter((entry) => entry.date !== date), { date, text }].sort((a, b) => a.date.localeCompare(b.date)),
});

/** Moves a date by one page of the view: 7 days in the week view, one or twelve months otherwise. */
export function shiftDiaryPage(date: string, view: View, direction: 1 | -1): string {
  if (view === 'week') return shiftDiaryDate(date, 7 * direction);
  const moved = noonUtc(`${date.slice(0, 7)}-01`);
  moved.setUTCMonth(moved.getUTCMonth() + (view === 'month' ? 1 : 12) * direction);
  return moved.toISOString().slice(0, 10);
}

/** Entries with text and their code points. */
export function diarySummary(model: DiaryModel, month?: string): { days: number; count: number } {
  const entries = model.entries.filter((entry) => entry.text.trim() !== '' && (month === undefined || entry.date.startsWith(month)));
  return { days: entries.length, count: entries.reduce((sum, entry) => sum + codePoints(entry.text), 0) };
}

function paperBackground(paper: DiaryAppearance['paper'], color: string): string | undefined {
  const line = `${color}66`;
  if (paper === 'plain') return undefined;
  const rows = `repeating-linear-gradient(to bottom, transparent 0, transparent ${LINE - 1}px, ${line} ${LINE - 1}px, ${line} ${LINE}px)`;
  return paper === 'ruled' ? rows : `${rows}, repeating-linear-gradient(to right, transparent 0, transparent ${LINE - 1}px, ${line} ${LINE - 1}px, ${line} ${LINE}px)`;
}

/**
 * The diary: week, month or (read-only) year view with today, previous and next, a date field, headings and
 * summaries; a day of the week is written in place when `edit` is given. The paper and font follow the
 * appearance every diary view shares.
 */
export function DiaryDocumentView({ data, edit, onFinish, settingsOpen = false, onSettingsClose }: {
  data: DiaryModel;
  edit?(update: Update): void;
  onFinish?(): void;
  settingsOpen?: boolean;
  onSettingsClose?(): void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const now = useAppClock();
  const today = localDate(now.getTime() === 0 ? new Date() : now);
  const [appearance, setAppearance] = useDiaryAppearance();
  const [view, setView] = useState<View>('week');
  const [date, setDate] = useState(today);
  const [typed, setTyped] = useState('');
  const [editing, setEditing] = useState<string | null>(null);
  const [sheetDay, setSheetDay] = useState<string | null>(null);
  const [box, width] = useElementWidth<HTMLDivElement>();
  const swipe = useRef<{ x: number; y: number } | null>(null);
  const press = useRef<ReturnType<typeof setTimeout>>(undefined);
  const pressed = useRef(false);
  const previousToday = useRef(today);

  // A view left open across midnight moves to the new day.
  useEffect(() => {
    if (previousToday.current !== today && date === previousToday.current) setDate(today);
    previousToday.current = today;
  }, [today, date]);
  useEffect(() => {
    loadDiaryFont(appearance.font);
    if (settingsOpen) {
      loadDiaryFont('serif');
      loadDiaryFont('hand');
    }
  }, [appearance.font, settingsOpen]);

  const editable = edit !== undefined;
  const fontFamily = diaryFontStack(appearance.font);
  const fontSize = appearance.font === 'hand' ? 19 : 14;
  const textOf = (day: string) => data.entries.find((entry) => entry.date === day)?.text ?? '';
  const ink = (day: string) => {
    const weekday = noonUtc(day).getUTCDay();
    const tone = weekday === 0 ? appearance.sunday : weekday === 6 ? appearance.saturday : weekday === 5 ? appearance.friday : 'none';
    if (tone === 'none') return colors.onSurface;
    return colors.background.toLowerCase() < '#808080' ? diaryInk[tone].dark : diaryInk[tone].light;
  };
  const format = (options: Intl.DateTimeFormatOptions, day: string) => new Intl.DateTimeFormat(i18n.language, { ...options, timeZone: 'UTC' }).format(noonUtc(day));
  const move = (direction: 1 | -1) => setDate((current) => shiftDiaryPage(current, view, direction));
  const whole = diarySummary(data);
  const summaryText = ({ days, count }: { days: number; count: number }) =>
    t('diary.summary', { days: t('diary.days', { count: days }), characters: t('diary.characters', { count }) });
  const heading = diaryWeekHeading(date, appearance.start);
  const views: View[] = editable ? ['week', 'month'] : ['week', 'month', 'year'];
  const paperHeight = Math.max(540, (297 * (width || 0)) / 210);

  const dayEditor = (day: string, onDone: () => void) => (
    <textarea autoFocus defaultValue={textOf(day)} aria-label={format({ dateStyle: 'full' }, day)} placeholder={day === today ? t('diary.write') : undefined}
      onChange={(input) => edit?.(setDiaryEntry(day, input.target.value))}
      onBlur={() => {
        onDone();
        onFinish?.();
      }}
      style={{ width: '100%', minHeight: LINE * 2, border: 'none', outline: 'none', resize: 'none', background: 'transparent', color: colors.onSurface,
        lineHeight: `${LINE}px`, fontSize, fontFamily, padding: 0, fieldSizing: 'content' } as React.CSSProperties} />
  );

  return (
    <div ref={box} data-testid="diary-view" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}
      onPointerDown={(event) => {
        swipe.current = { x: event.clientX, y: event.clientY };
      }}
      onPointerUp={(event) => {
        const start = swipe.current;
        swipe.current = null;
        if (!start || editing !== null || sheetDay !== null || settingsOpen) return;
        const dx = event.clientX - start.x;
        const dy = Math.abs(event.clientY - start.y);
        if (Math.abs(dx) >= SWIPE_PX && dy < Math.min(40, Math.abs(dx) / 2)) move(dx < 0 ? 1 : -1);
      }}>
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8 }}>
        <SegmentedControl<View> compact value={view} onChange={setView} label={t('diary.view')} options={views.map((value) => ({ value, label: t(`diary.${value}`) }))} />
        <IconButton icon="arrow-left-ios" accessibilityLabel={t('diary.previous')} onPress={() => move(-1)} />
        <Button label={t('diary.today')} size="sm" variant="secondary" onPress={() => setDate(today)} />
        <IconButton icon="arrow-right-ios" accessibilityLabel={t('diary.next')} onPress={() => move(1)} />
        {width > DATE_FIELD_WIDTH && (
          <input value={typed} placeholder={t('diary.datePlaceholder')} aria-label={t('diary.datePlaceholder')} style={{ width: 120, font: 'inherit' }}
            onChange={(input) => {
              setTyped(input.target.value);
              if (isDiaryDate(input.target.value)) setDate(input.target.value);
            }} />
        )}
      </div>
      <div style={{ display: 'flex', justifyContent: 'space-between', flexWrap: 'wrap', gap: 8 }}>
        <AppText as="h2" style={{ fontWeight: 600 }} data-testid="diary-heading">
          {view === 'week'
            ? `${t('diary.weekHeading', { year: heading.year, month: heading.month, week: heading.week })} · ${format({ month: 'numeric', day: 'numeric' }, heading.first)} — ${format({ month: 'numeric', day: 'numeric' }, heading.last)} · ${t('diary.page', { count: heading.page })}`
            : view === 'month' ? format({ year: 'numeric', month: 'long' }, date) : format({ year: 'numeric' }, date)}
        </AppText>
        <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }} data-testid="diary-summary">
          {summaryText(view === 'month' ? diarySummary(data, date.slice(0, 7)) : whole)}
        </AppText>
      </div>

      {view === 'week' && (
        <div style={{ minHeight: paperHeight, display: 'flex', flexDirection: 'column', borderRadius: 12, border: `1px solid ${colors.outlineVariant}`, background: colors.surface }}>
          {diaryWeek(date, appearance.start).map((day) => (
            <div key={day} data-testid="diary-day" data-date={day} style={{ flex: 1, minHeight: 68, display: 'flex', gap: 12, padding: '8px 12px',
              borderBottom: `1px solid ${colors.outlineVariant}`, backgroundImage: paperBackground(appearance.paper, colors.outline) }}
              onClick={() => editable && setEditing(day)}>
              <div style={{ width: 64, flexShrink: 0, whiteSpace: 'nowrap', color: ink(day), fontSize: 13, lineHeight: `${LINE}px` }}>
                {format({ weekday: 'short' }, day)} {Number(day.slice(8))}{day === today ? ' •' : ''}
              </div>
              <div style={{ flex: 1, minWidth: 0, fontFamily, fontSize, lineHeight: `${LINE}px`, whiteSpace: 'pre-wrap', color: colors.onSurface }}>
                {editable && editing === day ? dayEditor(day, () => setEditing(null))
                  : textOf(day) || (editable && day === today ? <span style={{ color: colors.onSurfaceVariant }}>{t('diary.write')}</span> : null)}
              </div>
            </div>
          ))}
        </div>
      )}

      {view === 'month' && (() => {
        const days = diaryMonth(date, appearance.start);
        const rows = days.length / 7;
        const cell = Math.min(150, Math.max(36, Math.floor((window.innerHeight - 200 - 24 - 100) / rows)));
        const lines = Math.min(4, Math.max(0, Math.floor((cell - 28) / 16)));
        return (
          <div role="grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(7, minmax(0, 1fr))', gap: 2 }}>
            {days.slice(0, 7).map((day) => <AppText key={`h${day}`} className="text-xs" style={{ textAlign: 'center', color: ink(day) }}>{format({ weekday: 'short' }, day)}</AppText>)}
            {days.map((day) => (
              <button key={day} type="button" data-testid="diary-month-day" data-date={day}
                onPointerDown={() => {
                  pressed.current = false;
                  press.current = setTimeout(() => {
                    pressed.current = true;
                    setSheetDay(day);
                  }, LONG_PRESS_MS);
                }}
                onPointerUp={() => clearTimeout(press.current)} onPointerLeave={() => clearTimeout(press.current)}
                onClick={() => {
                  if (pressed.current) return;
                  setDate(day);
                  setView('week');
                }}
                style={{ height: cell, overflow: 'hidden', textAlign: 'left', padding: 4, borderRadius: 8, border: `1px solid ${colors.outlineVariant}`, background: colors.surface,
                  opacity: day.startsWith(date.slice(0, 7)) ? 1 : 0.35, color: ink(day), cursor: 'pointer' }}>
                <span style={{ fontSize: 12 }}>{Number(day.slice(8))}{textOf(day).trim() !== '' ? ' •' : ''}</span>
                {lines > 0 && (
                  <span style={{ display: '-webkit-box', WebkitLineClamp: lines, WebkitBoxOrient: 'vertical', overflow: 'hidden', fontSize: 11, lineHeight: '16px', color: colors.onSurface, fontFamily }}>
                    {textOf(day)}
                  </span>
                )}
              </button>
            ))}
          </div>
        );
      })()}

      {view === 'year' && (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(160px, 1fr))', gap: 12 }}>
          {Array.from({ length: 12 }, (_, index) => `${date.slice(0, 4)}-${String(index + 1).padStart(2, '0')}-01`).map((first) => (
            <button key={first} type="button" onClick={() => {
              setDate(first);
              setView('month');
            }} style={{ padding: 8, borderRadius: 10, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, cursor: 'pointer', color: colors.onSurface }}>
              <AppText className="text-sm" style={{ fontWeight: 600 }}>{format({ month: 'long' }, first)}</AppText>
              <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 1, fontSize: 9 }}>
                {diaryMonth(first, appearance.start).map((day) => (
                  <span key={day} style={{ opacity: day.startsWith(first.slice(0, 7)) ? 1 : 0.2, borderRadius: 3,
                    background: textOf(day).trim() !== '' && day.startsWith(first.slice(0, 7)) ? colors.primary : undefined,
                    color: textOf(day).trim() !== '' ? colors.onPrimary : undefined }}>{Number(day.slice(8))}</span>
                ))}
              </div>
            </button>
          ))}
        </div>
      )}

      <BottomSheet visible={sheetDay !== null} title={sheetDay === null ? undefined : format({ dateStyle: 'full' }, sheetDay)} onClose={() => setSheetDay(null)}>
        {sheetDay !== null && (editable ? <DaySheetEditor text={textOf(sheetDay)} onSave={(text) => {
          edit?.(setDiaryEntry(sheetDay, text));
          onFinish?.();
          setSheetDay(null);
        }} /> : <AppText as="p" style={{ whiteSpace: 'pre-wrap', fontFamily }}>{textOf(sheetDay)}</AppText>)}
      </BottomSheet>
      <DiarySettingsSheet visible={settingsOpen} appearance={appearance} onChange={setAppearance} onClose={() => onSettingsClose?.()} />
    </div>
  );
}

function DaySheetEditor({ text, onSave }: { text: string; onSave(text: string): void }) {
  const { t } = useTranslation();
  const [value, setValue] = useState(text);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <textarea value={value} rows={6} onChange={(input) => setValue(input.target.value)} style={{ font: 'inherit' }} />
      <Button label={t('diary.save')} onPress={() => onSave(value)} />
    </div>
  );
}

function DiarySettingsSheet({ visible, appearance, onChange, onClose }: {
  visible: boolean;
  appearance: DiaryAppearance;
  onChange(change: Partial<DiaryAppearance>): void;
  onClose(): void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const [page, setPage] = useState<'menu' | 'paper' | 'calendar'>('menu');
  const region = (code: string) => {
    try {
      return new Intl.DisplayNames([i18n.language], { type: 'region' }).of(code) ?? code;
    } catch {
      return code;
    }
  };
  const choice = <T extends string | number>(label: string, value: T, options: readonly T[], optionLabel: (option: T) => string, pick: (option: T) => void) => (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <AppText className="text-sm" style={{ fontWeight: 600 }}>{label}</AppText>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
        {options.map((option) => (
          <Button key={String(option)} label={optionLabel(option)} size="sm" variant={option === value ? 'primary' : 'secondary'} onPress={() => pick(option)} />
        ))}
      </div>
    </div>
  );
  return (
    <BottomSheet visible={visible} title={t('diary.settings')} onClose={() => {
      setPage('menu');
      onClose();
    }}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 14 }} data-testid="diary-settings">
        {page === 'menu' && (
          <>
            <Button label={`${t('diary.paper')} · ${t('diary.font')}: ${t(`diary.${appearance.paper}`)}, ${t(`diary.${appearance.font}`)}`} variant="secondary" onPress={() => setPage('paper')} />
            <Button label={`${t('diary.settings')}: ${region(appearance.country)}, ${t(appearance.start === 0 ? 'diary.sunday' : 'diary.monday')}`} variant="secondary" onPress={() => setPage('calendar')} />
          </>
        )}
        {page === 'paper' && (
          <>
            {choice(t('diary.paper'), appearance.paper, diaryPapers, (paper) => t(`diary.${paper}`), (paper) => onChange({ paper }))}
            <div style={{ display: 'flex', gap: 8 }}>
              {diaryFonts.map((font) => (
                <button key={font} type="button" aria-pressed={font === appearance.font} onClick={() => onChange({ font })}
                  style={{ flex: 1, padding: 10, borderRadius: 10, cursor: 'pointer', border: `1px solid ${font === appearance.font ? colors.primary : colors.outlineVariant}`,
                    background: colors.surface, color: colors.onSurface, fontFamily: diaryFontStack(font), fontSize: font === 'hand' ? 19 : 14 }}>
                  {t(`diary.${font}`)}
                </button>
              ))}
            </div>
          </>
        )}
        {page === 'calendar' && (
          <>
            <label style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
              <AppText className="text-sm" style={{ fontWeight: 600 }}>{t('diary.country')}</AppText>
              <select value={appearance.country} onChange={(input) => onChange({ country: input.target.value, ...diaryCountryDefaults(input.target.value) })}>
                {diaryCountries.map((code) => <option key={code} value={code}>{region(code)}</option>)}
              </select>
            </label>
            {choice(t('diary.weekStart'), appearance.start, [0, 1] as const, (start) => t(start === 0 ? 'diary.sunday' : 'diary.monday'), (start) => onChange({ start }))}
            {(['saturday', 'sunday', ...(appearance.country === 'SA' ? ['friday'] as const : []), 'holiday'] as const).map((day) => (
              <div key={day}>{choice(t(`diary.${day}`), appearance[day], diaryTones, (tone) => t(`diary.${tone}`), (tone) => onChange({ [day]: tone }))}</div>
            ))}
            {appearance.holiday !== 'none' && <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('diary.holidayUnavailable')}</AppText>}
          </>
        )}
      </div>
    </BottomSheet>
  );
}
