const DAY_MS = 86_400_000;

function noonUtc(date: string): number {
  return Date.parse(`${date}T12:00:00Z`);
}

/** True for "YYYY-MM-DD" naming a real day of the Gregorian calendar. */
export function isValidDate(text: unknown): text is string {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const time = noonUtc(text);
  return Number.isFinite(time) && new Date(time).toISOString().slice(0, 10) === text;
}

/** The date `days` days after a valid date (negative goes back), computed on noon UTC. */
export function addDays(date: string, days: number): string {
  return new Date(noonUtc(date) + days * DAY_MS).toISOString().slice(0, 10);
}

/** The rounded number of days from `fromDate` to `date`. */
export function daysBetween(date: string, fromDate: string): number {
  return Math.round((noonUtc(date) - noonUtc(fromDate)) / DAY_MS);
}

/** Weekday of a valid date, 0 = Sunday. */
export function weekday(date: string): number {
  return new Date(noonUtc(date)).getUTCDay();
}

/** Milliseconds of midnight UTC of a valid date. */
export function midnightUtc(date: string): number {
  return Date.parse(`${date}T00:00:00Z`);
}
