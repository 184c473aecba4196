// The template record a document may carry (a diary or a scheduler around the manuscript's text): its
// types, its rules, and the installed templates module the schema and the engine call.
import { isValidDate } from '@/formats/dates';
import { type DiaryModel, parseDiary, serializeDiary } from '@/formats/diary';
import { type SchedulerModel, emptyScheduler, parseScheduler, serializeScheduler } from '@/formats/scheduler';
import { isRecord } from '@/records/checks';
import type { ProseAnnotations } from './rules';

/** Template kinds a document can carry. */
export type ProseTemplateKind = 'manuscript' | 'diary' | 'scheduler';

/** A document's template record (the `template` attribute of `doc`) as the schema and the engine see it. */
export interface ProseTemplate {
  version: number;
  kind: ProseTemplateKind;
  date: string;
  [field: string]: unknown;
}

/** The rich content of one diary day as the engine hands it to `settleDiary`. */
export interface ProseRichDay {
  content: unknown[];
  annotations: ProseAnnotations;
}

/** What the schema and the engine need from the templates module. */
export interface ProseTemplates {
  /** Nothing for null; throws "INVALID_PROSE_TEMPLATE" (or the diary format's error) for a bad record. */
  assertProseTemplate(template: unknown): void;
  /** Stores `text` (and `rich`) as the entry of the template's date when the template is a diary. */
  settleDiary(template: ProseTemplate, text: string, rich?: ProseRichDay): ProseTemplate;
  /** A fresh manuscript template dated today. */
  emptyProseTemplate(): ProseTemplate;
}

/** The template record a document's `template` attribute holds (null: a plain manuscript). */
export interface ManuscriptTemplate extends ProseTemplate {
  version: 1;
  kind: ProseTemplateKind;
  date: string;
  diary: DiaryModel;
  scheduler: SchedulerModel;
  diaryRich?: Record<string, ProseRichDay>;
}

const kinds: readonly string[] = ['manuscript', 'diary', 'scheduler'];

function invalid(): never {
  throw new Error('INVALID_PROSE_TEMPLATE');
}

function assertDiary(diary: unknown): void {
  if (!isRecord(diary) || diary.version !== 1 || !Array.isArray(diary.entries)) invalid();
  const entries = diary.entries as unknown[];
  if (!entries.every((entry) => isRecord(entry) && typeof entry.date === 'string' && typeof entry.text === 'string')) invalid();
  // An invalid or repeated date fails here with the diary format's own error.
  const written = serializeDiary({ entries: entries as DiaryModel['entries'] });
  if (!parseDiary(written)) invalid();
}

function assertScheduler(scheduler: unknown): void {
  if (!isRecord(scheduler)) invalid();
  const { dates, tasks, extra } = scheduler;
  if (!Array.isArray(dates) || !Array.isArray(tasks) || !Array.isArray(extra)) invalid();
  if (!dates.every(isValidDate) || !extra.every((line) => typeof line === 'string')) invalid();
  const taskOk = (task: unknown) =>
    isRecord(task) && isValidDate(task.date) && typeof task.text === 'string' && typeof task.done === 'boolean';
  if (!tasks.every(taskOk)) invalid();
  const read = parseScheduler(serializeScheduler(scheduler as unknown as SchedulerModel));
  if (!read || read.tasks.length !== tasks.length) invalid();
}

function assertDiaryRich(rich: unknown): void {
  if (!isRecord(rich)) invalid();
  for (const [date, day] of Object.entries(rich)) {
    if (!isValidDate(date) || !isRecord(day) || !Array.isArray(day.content) || !isRecord(day.annotations)) invalid();
    if (!Object.values(day.annotations).every((text) => typeof text === 'string')) invalid();
  }
}

/** Nothing for null; throws "INVALID_PROSE_TEMPLATE" for a record breaking a rule (a bad diary date: the diary's error). */
export function assertProseTemplate(template: unknown): asserts template is ManuscriptTemplate | null {
  if (template === null) return;
  if (!isRecord(template) || template.version !== 1 || typeof template.kind !== 'string' || !kinds.includes(template.kind)) {
    invalid();
  }
  if (!isValidDate(template.date)) invalid();
  assertDiary(template.diary);
  assertScheduler(template.scheduler);
  if (template.diaryRich !== undefined) assertDiaryRich(template.diaryRich);
}

/** Today's local date as "YYYY-MM-DD". */
export function templateDate(now: Date = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** A fresh manuscript template dated today with an empty diary and scheduler. */
export function emptyProseTemplate(): ManuscriptTemplate {
  return { version: 1, kind: 'manuscript', date: templateDate(), diary: { version: 1, entries: [] }, scheduler: emptyScheduler() };
}

/** The text the editor shows for a body and the template it implies (null for an ordinary body). */
export function templateImport(body: string): { body: string; template: ManuscriptTemplate | null } {
  const diary = parseDiary(body);
  if (diary) {
    const first = diary.entries[0];
    const template: ManuscriptTemplate = { ...emptyProseTemplate(), kind: 'diary', date: first?.date ?? templateDate(), diary };
    return { body: first?.text ?? '', template };
  }
  const scheduler = parseScheduler(body);
  if (scheduler) {
    const template: ManuscriptTemplate = { ...emptyProseTemplate(), kind: 'scheduler', scheduler: { ...scheduler, extra: [] } };
    return { body: scheduler.extra.join('\n'), template };
  }
  return { body, template: null };
}

/** A diary template with `text` (and `rich`) as the entry of its date; other templates unchanged. */
export function settleDiary<T extends ProseTemplate>(template: T, text: string, rich?: ProseRichDay): T {
  if (template.kind !== 'diary') return template;
  const diary = template.diary as DiaryModel;
  const entries = [...diary.entries.filter((entry) => entry.date !== template.date), { date: template.date, text }];
  const settled: T = { ...template, diary: { ...diary, entries } };
  if (rich !== undefined) {
    (settled as ProseTemplate).diaryRich = { ...(template.diaryRich as Record<string, ProseRichDay> | undefined), [template.date]: rich };
  }
  return settled;
}

/** The stored body for the editor's text under a template: the text itself, or the diary or scheduler format. */
export function templateExport(body: string, template: ProseTemplate | null): string {
  if (template === null || template.kind === 'manuscript') return body;
  if (template.kind === 'diary') return serializeDiary(settleDiary(template, body).diary as DiaryModel);
  const scheduler = template.scheduler as SchedulerModel;
  const lines = body === '' ? [] : body.split('\n');
  return serializeScheduler({ ...scheduler, extra: [...scheduler.extra, ...lines] });
}

/** The manuscript's templates module: the rules above, as the schema and the engine call them. */
export const manuscriptTemplates: ProseTemplates = { assertProseTemplate, settleDiary, emptyProseTemplate };

// The manuscript's own template rules unless a test installed others.
let installed: ProseTemplates = manuscriptTemplates;

/** Installs the templates module that document checks and template operations call. */
export function installProseTemplates(templates: ProseTemplates): void {
  installed = templates;
}

/** The installed templates module (the manuscript's templates unless a test installed others). */
export function proseTemplates(): ProseTemplates {
  return installed;
}

/** Restores the manuscript's templates; for tests that install their own. */
export function resetProseTemplates(): void {
  installed = manuscriptTemplates;
}
