import type { DocumentQuery, DocumentTime } from '@/content';
import { addDays } from '@/formats/dates';
import { schedulerDay } from '@/formats';
import { isTimeZone } from '../../activityZone';
import { activityOfCounts, countByDay } from './homeActivity';

/** The store read the activity widget needs. */
export interface ActivityTimesReader {
  listDocumentTimes(query: DocumentQuery): Promise<DocumentTime[]>;
}

// A zone's day lies within a day of the UTC day of the same date, so two days more on each side of a
// stretch of dates holds every document of those dates in any zone.
const MARGIN_DAYS = 2;
// How far back each further read reaches while the streak runs on before what has been read.
const STREAK_STEP_DAYS = 62;

const startOf = (date: string) => `${date}T00:00:00.000Z`;
const lastDayOfMonth = (date: string) => addDays(`${addDays(`${date.slice(0, 8)}01`, 32).slice(0, 8)}01`, -1);

/**
 * The times of the documents of `bookIds` that the activity widget counts: those of this month in the zone,
 * and, while the streak of active days runs on before the earliest day read, further stretches back until
 * it ends. The widget then counts them exactly as it would count every document's time.
 */
export async function loadActivityTimes(reader: ActivityTimesReader, bookIds: readonly string[], now: Date, timeZone: string): Promise<DocumentTime[]> {
  const zone = isTimeZone(timeZone) ? timeZone : 'UTC';
  const today = schedulerDay(now, zone);
  let from = addDays(`${today.slice(0, 8)}01`, -MARGIN_DAYS);
  const to = addDays(lastDayOfMonth(today), MARGIN_DAYS + 1);
  const times = await reader.listDocumentTimes({ bookIds, from: startOf(from), to: startOf(to) });
  // Each stretch is counted once, as it is read.
  const counts = countByDay(times, zone);
  for (;;) {
    const { streak, activeToday } = activityOfCounts(counts, now, zone);
    const streakStart = addDays(today, (activeToday ? 0 : -1) - streak + 1);
    // Days from `from` plus the margin on are read whole; a streak that starts later has ended in what was read.
    if (streak === 0 || streakStart > addDays(from, MARGIN_DAYS)) return times;
    const earlier = addDays(from, -STREAK_STEP_DAYS);
    const before = new Date(Date.parse(startOf(from)) - 1).toISOString();
    const stretch = await reader.listDocumentTimes({ bookIds, from: startOf(earlier), to: before });
    countByDay(stretch, zone, counts);
    for (const time of stretch) times.push(time);
    from = earlier;
  }
}
