import { addDays } from '@/formats/dates';
import { diaryMonth, schedulerDay } from '@/formats';
import { isTimeZone } from '../../activityZone';

/** This month's writing activity as the activity widget shows it. */
export interface HomeActivity {
  /** Today's date in the activity zone ("YYYY-MM-DD"). */
  readonly today: string;
  /** The zone the days are counted in. */
  readonly timeZone: string;
  /** Documents per day, by date. */
  readonly counts: Readonly<Record<string, number>>;
  /** Documents of this month. */
  readonly monthTotal: number;
  /** The month's days in whole weeks from Monday. */
  readonly days: readonly string[];
  /** Consecutive days with activity ending today, or ending yesterday when today has none. */
  readonly streak: number;
  readonly activeToday: boolean;
}

/** The colour step of a day with `count` documents: 0 none, 1 for 1–2, 2 for 3–4, 3 for 5–9, 4 for 10 or more. */
export function activityLevel(count: number): 0 | 1 | 2 | 3 | 4 {
  if (count <= 0) return 0;
  if (count <= 2) return 1;
  if (count <= 4) return 2;
  if (count <= 9) return 3;
  return 4;
}

/**
 * Counts each document once, on the calendar day of its `updatedAt` in `timeZone` (an unknown zone counts
 * in "UTC"), and derives the month's total, its weeks and the streak.
 */
export function homeActivity(documents: readonly { readonly updatedAt: string }[], now: Date, timeZone: string): HomeActivity {
  const zone = isTimeZone(timeZone) ? timeZone : 'UTC';
  return activityOfCounts(countByDay(documents, zone), now, zone);
}

// Zones' offsets are whole quarter hours (but for old local mean times), so a UTC quarter hour seldom holds
// a midnight: when its first and last instants share a day, every time within it is dated by that day.
const QUARTER_HOUR_MS = 900_000;

function quarterDay(quarter: number, zone: string): string | null {
  const first = schedulerDay(quarter * QUARTER_HOUR_MS, zone);
  return first === schedulerDay((quarter + 1) * QUARTER_HOUR_MS - 1, zone) ? first : null;
}

/** Adds each document to `counts` on the calendar day of its `updatedAt` in `zone` (a known zone). */
export function countByDay(documents: readonly { readonly updatedAt: string }[], zone: string, counts: Record<string, number> = {}): Record<string, number> {
  const days = new Map<number, string | null>();
  for (const document of documents) {
    const time = Date.parse(document.updatedAt);
    if (!Number.isFinite(time)) continue;
    const quarter = Math.floor(time / QUARTER_HOUR_MS);
    let shared = days.get(quarter);
    if (shared === undefined) {
      shared = quarterDay(quarter, zone);
      days.set(quarter, shared);
    }
    const day = shared ?? schedulerDay(time, zone);
    counts[day] = (counts[day] ?? 0) + 1;
  }
  return counts;
}

/** The activity of documents counted by `countByDay` in `zone` (a known zone). */
export function activityOfCounts(counts: Readonly<Record<string, number>>, now: Date, zone: string): HomeActivity {
  const today = schedulerDay(now, zone);
  const month = today.slice(0, 7);
  const monthTotal = Object.entries(counts).reduce((sum, [day, count]) => (day.startsWith(month) ? sum + count : sum), 0);
  const activeToday = (counts[today] ?? 0) > 0;
  let streak = 0;
  for (let day = activeToday ? today : addDays(today, -1); (counts[day] ?? 0) > 0; day = addDays(day, -1)) streak += 1;
  return { today, timeZone: zone, counts, monthTotal, days: diaryMonth(today, 1), streak, activeToday };
}
