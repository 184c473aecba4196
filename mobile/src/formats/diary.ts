import { isRecord } from '@/records/checks';
import { addDays, isValidDate, weekday } from './dates';
import { tryParseJson } from './text';

/** The start of every diary body, followed directly by a line feed. */
export const DIARY_MARKER = '<!--tavrin:diary-->';

/** One day's entry. */
export interface DiaryEntry {
  readonly date: string;
  readonly text: string;
}

/** A diary: entries with unique valid dates, sorted by date, none blank. */
export interface DiaryModel {
  readonly version: 1;
  readonly entries: readonly DiaryEntry[];
}

/** Where a week stands in its year, as the diary's week heading shows it. */
export interface DiaryWeekHeading {
  readonly year: number;
  readonly month: number;
  readonly week: number;
  readonly page: number;
  readonly first: string;
  readonly last: string;
}

/** True for "YYYY-MM-DD" naming a real day. */
export function isDiaryDate(text: unknown): text is string {
  return isValidDate(text);
}

function normalizeEntries(entries: readonly DiaryEntry[]): DiaryEntry[] {
  const seen = new Set<string>();
  for (const entry of entries) {
    if (!isValidDate(entry.date) || seen.has(entry.date)) throw new Error('Invalid or duplicate diary date');
    seen.add(entry.date);
  }
  return entries
    .map((entry) => ({ date: entry.date, text: entry.text.replace(/\r\n/g, '\n') }))
    .filter((entry) => entry.text.trim() !== '')
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** Reads a diary body; undefined when the body is not a diary. Never throws. */
export function parseDiary(body: string): DiaryModel | undefined {
  if (!body.startsWith(`${DIARY_MARKER}\n`)) return undefined;
  const parsed = tryParseJson(body.slice(DIARY_MARKER.length + 1));
  if (!parsed || !isRecord(parsed.value)) return undefined;
  const { version, entries } = parsed.value;
  if (version !== 1 || !Array.isArray(entries)) return undefined;
  const read: DiaryEntry[] = [];
  for (const item of entries as unknown[]) {
    if (!isRecord(item) || typeof item.date !== 'string' || typeof item.text !== 'string') return undefined;
    read.push({ date: item.date, text: item.text });
  }
  try {
    return { version: 1, entries: normalizeEntries(read) };
  } catch {
    return undefined;
  }
}

/** Writes a diary body; throws "Invalid or duplicate diary date" for a bad or repeated date. */
export function serializeDiary(model: { readonly entries: readonly DiaryEntry[] }): string {
  return `${DIARY_MARKER}\n${JSON.stringify({ version: 1, entries: normalizeEntries(model.entries) })}`;
}

/** Markdown of a diary: one "## date" section per entry. */
export function diaryModelMarkdown(model: DiaryModel): string {
  return model.entries.map((entry) => `## ${entry.date}\n${entry.text}`).join('\n\n');
}

/** Markdown of a diary body: one "## date" section per entry; other bodies are returned unchanged. */
export function diaryMarkdown(body: string): string {
  const model = parseDiary(body);
  return model ? diaryModelMarkdown(model) : body;
}

function requireDate(date: string): void {
  if (!isValidDate(date)) throw new Error('Invalid diary date');
}

/** The date `days` days after `date`; throws "Invalid diary date" for an invalid date. */
export function shiftDiaryDate(date: string, days: number): string {
  requireDate(date);
  return addDays(date, days);
}

function weekOffset(date: string, weekStart: number): number {
  return (((weekday(date) - weekStart) % 7) + 7) % 7;
}

function run(first: string, count: number): string[] {
  return Array.from({ length: count }, (_, i) => addDays(first, i));
}

/** The seven dates of the week that holds `date`; weekStart 0 = Sunday … 6 = Saturday. */
export function diaryWeek(date: string, weekStart: number): string[] {
  requireDate(date);
  return run(addDays(date, -weekOffset(date, weekStart)), 7);
}

function daysInMonth(year: number, month: number): number {
  const last = new Date(0);
  last.setUTCFullYear(year, month, 0); // day 0 of the next month
  return last.getUTCDate();
}

/** Whole weeks covering the month of `date` (28 to 42 dates). */
export function diaryMonth(date: string, weekStart: number): string[] {
  requireDate(date);
  const first = `${date.slice(0, 8)}01`;
  const days = daysInMonth(Number(date.slice(0, 4)), Number(date.slice(5, 7)));
  const position = weekOffset(first, weekStart);
  return run(addDays(first, -position), 7 * Math.ceil((days + position) / 7));
}

/** Year, month, week of month and week page of the week that holds `date`, by the week's Thursday. */
export function diaryWeekHeading(date: string, weekStart: number): DiaryWeekHeading {
  const week = diaryWeek(date, weekStart);
  const thursday = week.find((day) => weekday(day) === 4) as string;
  const year = Number(thursday.slice(0, 4));
  const yearStart = diaryWeek(`${thursday.slice(0, 4)}-01-01`, weekStart)[0];
  const page = Math.round((Date.parse(week[0]) - Date.parse(yearStart)) / (7 * 86_400_000)) + 1;
  return {
    year,
    month: Number(thursday.slice(5, 7)),
    week: Math.ceil(Number(thursday.slice(8)) / 7),
    page,
    first: week[0],
    last: week[6],
  };
}
