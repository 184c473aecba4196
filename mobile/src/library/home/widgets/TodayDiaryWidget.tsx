import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { diaryWeek } from '@/formats';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { bookPassword } from '@/security/stores';
import { preferencesStorage } from '@/storage';
import { routes } from '@/routing/routes';
import { useAppClock } from '@/lifecycle/appClock';
import type { DocumentSummary, SqliteContentStore } from '@/content';
import { useLibraryQuery } from '../../libraryQuery';

/** Preference of the diary's appearance; only its week start is read here. */
export const DIARY_APPEARANCE_KEY = 'diary.appearance.v1';

/** A date's local calendar day as "YYYY-MM-DD". */
export function localDate(now: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${String(now.getFullYear()).padStart(4, '0')}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The stored week start of the diaries (0 Sunday, 1 Monday); Sunday when nothing valid is stored. */
export function diaryWeekStart(text: string | null): 0 | 1 {
  if (text === null) return 0;
  try {
    const value = JSON.parse(text) as { start?: unknown; paper?: unknown; font?: unknown };
    const valid = (value.start === 0 || value.start === 1) && ['ruled', 'grid', 'plain'].includes(value.paper as string)
      && ['sans', 'serif', 'hand'].includes(value.font as string);
    return valid ? (value.start as 0 | 1) : 0;
  } catch {
    return 0;
  }
}

/** The most recently updated diary outside protected books, from the list summaries (read by index). */
export async function loadTodayDiary(
  repository: Pick<SqliteContentStore, 'listBooks' | 'listDocumentPage'>,
  protectedBookIds: readonly string[],
): Promise<DocumentSummary | null> {
  const excluded = new Set(protectedBookIds);
  const bookIds = (await repository.listBooks()).map((book) => book.id).filter((id) => !excluded.has(id));
  const [diary] = await repository.listDocumentPage({ bookIds, writingType: 'diary' }, { limit: 1 });
  return diary ?? null;
}

/** Today's diary: the week strip with today marked and days with entries dotted, today's entry and a button to write. */
export function TodayDiaryWidget({ active }: { active: boolean }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const today = localDate(useAppClock());
  const [weekStart, setWeekStart] = useState<0 | 1>(0);
  useEffect(() => {
    let live = true;
    preferencesStorage.get(DIARY_APPEARANCE_KEY).then((text) => live && setWeekStart(diaryWeekStart(text)), () => undefined);
    return () => {
      live = false;
    };
  }, []);
  const { query } = useLibraryQuery({
    name: 'diary-summaries', active, staleTime: 0, gcTime: 0,
    load: async (repository) => {
      const store = await repository();
      return loadTodayDiary(store, await bookPassword.protectedBookIds());
    },
  });
  const diary = query.data ?? null;
  const entries = new Map((diary?.diarySummary ?? []).map((entry) => [entry.date, entry]));
  const todayEntry = entries.get(today);
  const weekday = new Intl.DateTimeFormat(i18n.resolvedLanguage ?? 'en', { weekday: 'narrow', timeZone: 'UTC' });
  const write = () => {
    if (diary === null) navigate(`${routes.write}?editorType=diary`);
    else if (todayEntry) navigate(routes.note(diary.id));
    else navigate(`${routes.editNote(diary.id)}?date=${today}`);
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }} data-testid="diary-widget">
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 4 }}>
        {diaryWeek(today, weekStart).map((day) => (
          <div key={day} aria-current={day === today ? 'date' : undefined}
            style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 2, padding: 4, borderRadius: 8,
              background: day === today ? colors.primary : 'transparent', color: day === today ? colors.onPrimary : colors.onSurface }}>
            <AppText className="text-xs" style={{ color: 'inherit' }}>{weekday.format(Date.parse(`${day}T12:00:00Z`))}</AppText>
            <AppText className="text-xs" style={{ color: 'inherit', fontWeight: 600 }}>{Number(day.slice(8))}</AppText>
            <span style={{ width: 4, height: 4, borderRadius: 2, background: entries.has(day) ? (day === today ? colors.onPrimary : colors.primary) : 'transparent' }} />
          </div>
        ))}
      </div>
      <AppText as="p" className="text-sm" style={{ color: todayEntry ? colors.onSurface : colors.onSurfaceVariant, display: '-webkit-box', WebkitLineClamp: 3, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>
        {todayEntry?.preview || t('diary.write')}
      </AppText>
      <Button label={diary?.title || t('diary.title')} variant="secondary" size="sm" prefixIcon="calendar" onPress={write} />
    </div>
  );
}
