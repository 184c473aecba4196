/** The choices of how many days count as recent. */
export const RECENT_DAY_OPTIONS = [1, 3, 7, 14, 30] as const;

/** One of `RECENT_DAY_OPTIONS`. */
export type RecentDays = (typeof RECENT_DAY_OPTIONS)[number];

/** How many recent documents a page of the recent-writing screen shows. */
export const RECENT_PAGE_SIZE = 10;

/** Allowance for another device's clock running ahead: 5 minutes. */
const CLOCK_DRIFT_MS = 300_000;

/** True for one of `RECENT_DAY_OPTIONS`. */
export function isRecentDays(value: unknown): value is RecentDays {
  return typeof value === 'number' && (RECENT_DAY_OPTIONS as readonly number[]).includes(value);
}

/** Local midnight of the day `daysBack` days before the day of `now`. */
export function localMidnight(now: Date, daysBack = 0): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysBack);
}

/**
 * What counts as recent: from local midnight `days - 1` days ago up to 5 minutes after `now` (another
 * device's clock may run a little ahead), as the store's ISO texts, which compare as the times do.
 */
export function recentWindow(days: number, now: Date): { from: string; to: string } {
  return {
    from: localMidnight(now, Math.max(0, days - 1)).toISOString(),
    to: new Date(now.getTime() + CLOCK_DRIFT_MS).toISOString(),
  };
}

/** The documents changed within the recent window of `days` at `now`, in their given order. */
export function selectRecentDocuments<T extends { readonly updatedAt: string }>(documents: readonly T[], days: number, now: Date): T[] {
  const { from, to } = recentWindow(days, now);
  const [start, end] = [Date.parse(from), Date.parse(to)];
  return documents.filter((document) => {
    const time = Date.parse(document.updatedAt);
    return time >= start && time <= end;
  });
}

/** The groups of recent writing, in their order. */
export const RECENT_GROUPS = ['today', 'yesterday', 'thisWeek', 'older'] as const;

/** One of `RECENT_GROUPS`. */
export type RecentGroup = (typeof RECENT_GROUPS)[number];

/**
 * The group of a time: today, yesterday, this week (on or after the start of the local week that begins
 * on `weekStart`, 0 = Sunday, 1 = Monday; later days included) or older.
 */
export function recentGroup(time: string | number, now: Date, weekStart = 1): RecentGroup {
  const at = typeof time === 'number' ? time : Date.parse(time);
  const today = localMidnight(now).getTime();
  const tomorrow = localMidnight(now, -1).getTime();
  if (at >= today && at < tomorrow) return 'today';
  if (at >= localMidnight(now, 1).getTime() && at < today) return 'yesterday';
  const weekBegins = localMidnight(now, (now.getDay() - weekStart + 7) % 7).getTime();
  return at >= weekBegins ? 'thisWeek' : 'older';
}

/** Documents grouped by `recentGroup` (weeks from Monday), in group order, empty groups left out. */
export function groupRecentDocuments<T extends { readonly updatedAt: string }>(
  documents: readonly T[],
  now: Date,
): { key: RecentGroup; data: T[] }[] {
  const groups = new Map<RecentGroup, T[]>(RECENT_GROUPS.map((key) => [key, []]));
  for (const document of documents) groups.get(recentGroup(document.updatedAt, now))?.push(document);
  return RECENT_GROUPS.map((key) => ({ key, data: groups.get(key) ?? [] })).filter((group) => group.data.length > 0);
}
