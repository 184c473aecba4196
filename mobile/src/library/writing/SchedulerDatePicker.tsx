import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { diaryMonth, validSchedulerDate } from '@/formats';
import { Button, IconButton } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';

const noonUtc = (date: string) => new Date(`${date}T12:00:00Z`);

/**
 * A month grid (weeks from Sunday, names in the interface language) with previous and next month, and a typed
 * date; `onChoose` takes a tapped day or, through the add button, a valid typed date.
 */
export function SchedulerDatePicker({ start, actionLabel, onChoose }: { start: string; actionLabel?: string; onChoose(date: string): void }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const [month, setMonth] = useState(start.slice(0, 7));
  const [typed, setTyped] = useState(start);
  const first = `${month}-01`;
  const days = diaryMonth(first, 0);
  const shift = (delta: number) => {
    const date = noonUtc(first);
    date.setUTCMonth(date.getUTCMonth() + delta);
    setMonth(date.toISOString().slice(0, 7));
  };
  const format = (options: Intl.DateTimeFormatOptions, date: string) =>
    new Intl.DateTimeFormat(i18n.language, { ...options, timeZone: 'UTC' }).format(noonUtc(date));
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }} data-testid="scheduler-date-picker">
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
        <IconButton icon="arrow-left-ios" accessibilityLabel={t('scheduler.previousMonth')} onPress={() => shift(-1)} />
        <strong>{format({ year: 'numeric', month: 'long' }, first)}</strong>
        <IconButton icon="arrow-right-ios" accessibilityLabel={t('scheduler.nextMonth')} onPress={() => shift(1)} />
      </div>
      <div role="grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 2, textAlign: 'center' }}>
        {days.slice(0, 7).map((day) => <span key={`h${day}`} style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{format({ weekday: 'short' }, day)}</span>)}
        {days.map((day) => {
          const selected = day === typed;
          return (
            <button key={day} type="button" aria-label={day} aria-pressed={selected} onClick={() => {
              setTyped(day);
              onChoose(day);
            }}
              style={{ padding: '6px 0', borderRadius: 8, border: 'none', cursor: 'pointer', opacity: day.startsWith(month) ? 1 : 0.35,
                background: selected ? colors.primary : 'transparent', color: selected ? colors.onPrimary : colors.onSurface }}>
              {Number(day.slice(8))}
            </button>
          );
        })}
      </div>
      <TextField label={t('scheduler.dateLabel')} value={typed} onChangeText={setTyped} placeholder="YYYY-MM-DD" />
      <Button label={actionLabel ?? t('scheduler.addDate')} disabled={!validSchedulerDate(typed)} onPress={() => onChoose(typed)} />
    </div>
  );
}
