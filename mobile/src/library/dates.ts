import { i18n } from '@/i18n/i18n';
import { localMidnight } from './recentDocuments';

/** The locale texts are formatted in: the given language, else the interface language, else "en". */
export function appLocale(language?: string): string {
  return language || i18n.resolvedLanguage || i18n.language || 'en';
}

const timeOf = (time: string | number | Date) => (time instanceof Date ? time.getTime() : typeof time === 'number' ? time : Date.parse(time));

function format(time: string | number | Date, language: string | undefined, options: Intl.DateTimeFormatOptions): string {
  const at = timeOf(time);
  if (!Number.isFinite(at)) return '';
  return new Intl.DateTimeFormat(appLocale(language), options).format(at);
}

/** A date (year, month, day) in the interface language; empty for an invalid time. */
export function formatAppDate(time: string | number | Date, language?: string): string {
  return format(time, language, { year: 'numeric', month: 'short', day: 'numeric' });
}

/** A date with its time of day in the interface language; empty for an invalid time. */
export function formatAppDateTime(time: string | number | Date, language?: string): string {
  return format(time, language, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

/** A number in the interface language. */
export function formatAppNumber(value: number, language?: string): string {
  return new Intl.NumberFormat(appLocale(language)).format(value);
}

/** Short month and day in the interface language; empty for an invalid time. */
export function formatMonthDay(time: string | number | Date, language?: string): string {
  return format(time, language, { month: 'short', day: 'numeric' });
}

/** Whole local calendar days from the day of `time` back to the day of `now` (0 for today and later days). */
export function calendarDaysBack(time: number, now: Date): number {
  const day = new Date(time);
  const back = Math.round((localMidnight(now).getTime() - localMidnight(day).getTime()) / 86_400_000);
  return Math.max(0, back);
}

// The translated fallback where the platform has no relative wording.
function relativeKey(days: number, language: string): string {
  if (days === 0) return i18n.t('relativeDate.today', { lng: language });
  if (days === 1) return i18n.t('relativeDate.yesterday', { lng: language });
  return i18n.t('relativeDate.daysAgo', { lng: language, count: days });
}

/**
 * A document or book date on the home: for less than 7 local calendar days back the relative day ("today",
 * "yesterday", "3 days ago"; future days count as today), otherwise short month and day; empty when invalid.
 */
export function formatHomeDate(time: string | number | Date, language: string | undefined, now: Date): string {
  const at = timeOf(time);
  if (!Number.isFinite(at)) return '';
  const locale = appLocale(language);
  const days = calendarDaysBack(at, now);
  if (days >= 7) return formatMonthDay(at, locale);
  if (typeof Intl.RelativeTimeFormat !== 'function') return relativeKey(days, locale);
  return new Intl.RelativeTimeFormat(locale, { numeric: 'auto' }).format(days === 0 ? 0 : -days, 'day');
}
