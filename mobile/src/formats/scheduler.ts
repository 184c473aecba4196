import { isRecord } from '@/records/checks';
import { addDays, daysBetween, isValidDate } from './dates';
import { commentSafeJson, splitLines, tryParseJson } from './text';

/** First line of every scheduler body, exactly. */
export const SCHEDULER_MARKER = '<!-- tavrin:scheduler:v1 -->';

/** Tags the scheduler screens know; a task may carry any other text as well. */
export const schedulerTags = ['work', 'personal', 'focus', 'schedule'] as const;

/** One task under a date section. */
export interface SchedulerTask {
  readonly id: string;
  readonly date: string;
  readonly text: string;
  readonly done: boolean;
  readonly tag?: string;
  readonly due?: string;
}

/** A scheduler document: dates in order of appearance, tasks in document order, foreign lines. */
export interface SchedulerModel {
  readonly dates: readonly string[];
  readonly tasks: readonly SchedulerTask[];
  readonly extra: readonly string[];
}

/** Counts over a list of tasks. */
export interface SchedulerStats {
  readonly total: number;
  readonly done: number;
  readonly remaining: number;
  readonly overdue: number;
  readonly percent: number;
}

/** A scheduler with no dates, tasks or extra lines. */
export function emptyScheduler(): SchedulerModel {
  return { dates: [], tasks: [], extra: [] };
}

/** A new task id. */
export function newSchedulerTaskId(): string {
  return crypto.randomUUID();
}

/** True for "YYYY-MM-DD" naming a real day. */
export function validSchedulerDate(text: unknown): text is string {
  return isValidDate(text);
}

// One formatter a zone: making one costs far more than formatting with it, and the activity widget
// dates every document it counts.
const dayFormats = new Map<string, Intl.DateTimeFormat>();

function dayFormat(timeZone: string): Intl.DateTimeFormat {
  let format = dayFormats.get(timeZone);
  if (format === undefined) {
    format = new Intl.DateTimeFormat('en-US', { timeZone, year: 'numeric', month: 'numeric', day: 'numeric' });
    dayFormats.set(timeZone, format);
  }
  return format;
}

/** The calendar date of an instant in a time zone, as "YYYY-MM-DD". */
export function schedulerDay(instant: Date | number, timeZone: string): string {
  const parts = dayFormat(timeZone).formatToParts(instant);
  const part = (type: string): string => parts.find((p) => p.type === type)?.value ?? '';
  return `${part('year').padStart(4, '0')}-${part('month').padStart(2, '0')}-${part('day').padStart(2, '0')}`;
}

/** The date `days` days after a valid date. */
export function addSchedulerDays(date: string, days: number): string {
  return addDays(date, days);
}

/** Whole days from `fromDate` to `date` (negative when `date` lies before). */
export function schedulerDaysUntil(date: string, fromDate: string): number {
  return daysBetween(date, fromDate);
}

const TASK_LINE = /^- \[([ xX])\] ([\s\S]*?) <!-- tavrin:task ([^<>]*) -->$/;
const DATE_HEADING = /^## (\d{4}-\d{2}-\d{2})$/;
const TASK_ID = /^[A-Za-z0-9-]+$/;

// What the writer appends to a task's text; the reader removes it once. A line break in a tag
// would split the task line and lose the task, so the suffix shows the tag on one line (the JSON
// keeps the tag as it is).
function taskSuffix(task: { due?: string; tag?: string }): string {
  const tag = task.tag?.replace(/[\r\n]+/g, ' ');
  return (task.due !== undefined ? ` @${task.due}` : '') + (tag !== undefined ? ` #${tag}` : '');
}

function readTask(line: string, date: string, usedIds: Set<string>): SchedulerTask | undefined {
  const match = TASK_LINE.exec(line);
  if (!match) return undefined;
  const parsed = tryParseJson(match[3]);
  if (!parsed || !isRecord(parsed.value)) return undefined;
  const { id, tag, due } = parsed.value;
  if (typeof id !== 'string' || !TASK_ID.test(id) || usedIds.has(id)) return undefined;
  if (tag !== undefined && typeof tag !== 'string') return undefined;
  if (due !== undefined && !isValidDate(due)) return undefined;
  let text = match[2];
  const suffix = taskSuffix({ tag, due });
  if (suffix !== '' && text.endsWith(suffix)) text = text.slice(0, -suffix.length);
  text = text.replace(/\\([\\<>])/g, '$1');
  usedIds.add(id);
  return {
    id,
    date,
    text,
    done: match[1] !== ' ',
    ...(tag !== undefined ? { tag } : {}),
    ...(due !== undefined ? { due } : {}),
  };
}

/** Reads a scheduler body; undefined when the body is not a scheduler. Never throws. */
export function parseScheduler(body: string): SchedulerModel | undefined {
  // Every body read is asked; most are no schedule, so the first line is looked at before the body is split.
  const end = body.indexOf('\n');
  const first = end < 0 ? body : body.slice(0, end > 0 && body[end - 1] === '\r' ? end - 1 : end);
  if (first !== SCHEDULER_MARKER) return undefined;
  const lines = splitLines(body);
  const dates: string[] = [];
  const tasks: SchedulerTask[] = [];
  const extra: string[] = [];
  const usedIds = new Set<string>();
  let current = '';
  for (const line of lines.slice(1)) {
    if (line.trim() === '') continue;
    const heading = DATE_HEADING.exec(line);
    if (heading && isValidDate(heading[1])) {
      current = heading[1];
      if (!dates.includes(current)) dates.push(current);
      continue;
    }
    const task = current === '' ? undefined : readTask(line, current, usedIds);
    if (task) tasks.push(task);
    else extra.push(line);
  }
  return { dates, tasks, extra };
}

function taskLine(task: SchedulerTask): string {
  const text = task.text.replace(/[\r\n]+/g, ' ').replace(/[\\<>]/g, '\\$&');
  const meta: { id: string; tag?: string; due?: string } = { id: task.id };
  if (task.tag !== undefined) meta.tag = task.tag;
  if (task.due !== undefined) meta.due = task.due;
  return `- [${task.done ? 'x' : ' '}] ${text}${taskSuffix(task)} <!-- tavrin:task ${commentSafeJson(meta)} -->`;
}

/** Writes a scheduler body: dates sorted, tasks under their dates, foreign lines at the end. */
export function serializeScheduler(model: SchedulerModel): string {
  const dates = [...new Set([...model.dates, ...model.tasks.map((task) => task.date)])].sort();
  const lines = [SCHEDULER_MARKER];
  for (const date of dates) {
    lines.push('', `## ${date}`);
    for (const task of model.tasks) if (task.date === date) lines.push(taskLine(task));
  }
  lines.push(...model.extra);
  return lines.join('\n');
}

/**
 * Tasks of a view: "all", "today" (due date, else date, equals today) or any other view, which keeps
 * open tasks due at most 3 days after today. The tag filter "__none" keeps untagged tasks.
 */
export function schedulerTasksFor(
  model: SchedulerModel,
  view: string,
  today: string,
  tag?: string,
): SchedulerTask[] {
  const tagged = model.tasks.filter((task) => {
    if (tag === undefined) return true;
    return tag === '__none' ? task.tag === undefined : task.tag === tag;
  });
  if (view === 'all') return tagged;
  if (view === 'today') return tagged.filter((task) => (task.due ?? task.date) === today);
  const horizon = addDays(today, 3);
  return tagged.filter((task) => !task.done && task.due !== undefined && task.due <= horizon);
}

/** Totals, done, remaining, overdue (open with a due date before today) and rounded percent done. */
export function schedulerStats(tasks: readonly SchedulerTask[], today: string): SchedulerStats {
  const total = tasks.length;
  const done = tasks.filter((task) => task.done).length;
  const overdue = tasks.filter((task) => !task.done && task.due !== undefined && task.due < today).length;
  return { total, done, remaining: total - done, overdue, percent: total === 0 ? 0 : Math.round((done / total) * 100) };
}

/** Plain text of a scheduler body for export and search; other bodies are returned unchanged. */
export function schedulerText(body: string): string {
  const model = parseScheduler(body);
  if (!model) return body;
  return model.dates
    .map((date) => {
      const lines = model.tasks
        .filter((task) => task.date === date)
        .map((task) => `${task.done ? '[x] ' : '[ ] '}${task.text}${taskSuffix(task)}`);
      return [date, ...lines].join('\n');
    })
    .join('\n\n');
}

/** The first three tasks, done ones marked "✓ ", joined by " · "; other bodies are returned unchanged. */
export function schedulerPreview(body: string): string {
  const model = parseScheduler(body);
  if (!model) return body;
  return model.tasks
    .slice(0, 3)
    .map((task) => (task.done ? `✓ ${task.text}` : task.text))
    .join(' · ');
}
