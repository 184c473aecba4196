import type { SqliteContentStore } from '@/content';
import { type SchedulerModel, type SchedulerTask, parseScheduler, schedulerDaysUntil } from '@/formats';
import type { DocumentRecord } from '@/records';

/** The day badge of a task: due today, in so many days, or so many days past. */
export interface DayBadge {
  readonly key: 'scheduler.dDay' | 'scheduler.dFuture' | 'scheduler.dPast';
  readonly days: number;
  readonly tone: 'today' | 'past' | 'future';
}

/** The badge of a date seen from `today`. */
export function dayBadge(date: string, today: string): DayBadge {
  const days = schedulerDaysUntil(date, today);
  if (days === 0) return { key: 'scheduler.dDay', days: 0, tone: 'today' };
  return days > 0 ? { key: 'scheduler.dFuture', days, tone: 'future' } : { key: 'scheduler.dPast', days: -days, tone: 'past' };
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Every task ordered by due date (its date when undated), then id. */
export function tasksByDue(model: SchedulerModel): SchedulerTask[] {
  return [...model.tasks].sort((a, b) => byText(a.due ?? a.date, b.due ?? b.date) || byText(a.id, b.id));
}

/** The open task with the earliest due date (ties by id), or nothing. */
export function earliestDueTask(model: SchedulerModel): SchedulerTask | undefined {
  return model.tasks.filter((task) => !task.done && task.due !== undefined)
    .sort((a, b) => byText(a.due as string, b.due as string) || byText(a.id, b.id))[0];
}

/** The latest scheduler: its stored document and model. */
export interface LatestScheduler {
  readonly document: DocumentRecord;
  readonly model: SchedulerModel;
}

/** Schedulers read at a time while looking for the newest that parses. */
const CANDIDATES = 8;

/**
 * The scheduler outside protected books with the newest `updatedAt` (ties by id) whose body reads as a
 * scheduler, or nothing. Candidates are read by index a few at a time, newest first.
 */
export async function loadLatestScheduler(
  repository: Pick<SqliteContentStore, 'listBooks' | 'listDocumentPage' | 'getDocument'>,
  protectedBookIds: readonly string[],
): Promise<LatestScheduler | null> {
  const excluded = new Set(protectedBookIds);
  const bookIds = (await repository.listBooks()).map((book) => book.id).filter((id) => !excluded.has(id));
  const query = { bookIds, writingType: 'scheduler' as const };
  for (let offset = 0; ; offset += CANDIDATES) {
    const candidates = (await repository.listDocumentPage(query, { limit: CANDIDATES, offset }))
      .sort((a, b) => (Date.parse(b.updatedAt) - Date.parse(a.updatedAt)) || byText(a.id, b.id));
    for (const candidate of candidates) {
      const document = await repository.getDocument(candidate.id);
      const model = document === undefined ? undefined : parseScheduler(document.body);
      if (document !== undefined && model !== undefined) return { document, model };
    }
    if (candidates.length < CANDIDATES) return null;
  }
}
