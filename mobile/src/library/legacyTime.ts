/** A book as older versions stored it: besides `updatedAt` and `createdAt`, a sort time and a day of last edit. */
export interface LegacyTimedBook {
  readonly updatedAt?: unknown;
  readonly createdAt?: unknown;
  readonly sortTs?: unknown;
  readonly lastEdited?: unknown;
}

const FULL_DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d{1,9})?(?:Z|[+-]\d{2}:?\d{2})$/;
const EPOCH_MS = /^\d{1,16}$/;
const DAY = /^(\d{4})[./-](\d{1,2})[./-](\d{1,2})$/;

// Epoch milliseconds, as a number or digits, or a full date-time with its zone; anything else gives NaN.
function exactTime(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) && value >= 0 ? value : Number.NaN;
  if (typeof value !== 'string') return Number.NaN;
  const text = value.trim();
  if (EPOCH_MS.test(text)) return Number(text);
  return FULL_DATE_TIME.test(text) ? Date.parse(text) : Number.NaN;
}

// A year, month and day joined by ".", "/" or "-", at local noon (so no zone moves it to another day).
function dayTime(value: unknown): number {
  if (typeof value !== 'string') return Number.NaN;
  const match = DAY.exec(value.trim());
  if (!match) return Number.NaN;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day, 12);
  const real = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
  return real ? date.getTime() : Number.NaN;
}

const newest = (times: readonly string[]) =>
  times.map((time) => Date.parse(time)).filter(Number.isFinite).reduce((a, b) => Math.max(a, b), Number.NaN);

/**
 * A book's time as older stores recorded it, in milliseconds (NaN when nothing parses): its `updatedAt` or
 * its sort time when exact, else the newest of its documents' times, else `createdAt`, else the day of
 * its last edit or its sort time written as a date.
 */
export function migrateLegacyTime(book: LegacyTimedBook, documentTimes: readonly string[] = []): number {
  const candidates: (() => number)[] = [
    () => exactTime(book.updatedAt),
    () => exactTime(book.sortTs),
    () => (documentTimes.length > 0 ? newest(documentTimes) : Number.NaN),
    () => exactTime(book.createdAt),
    () => dayTime(book.lastEdited),
    () => dayTime(book.sortTs),
  ];
  for (const candidate of candidates) {
    const time = candidate();
    if (Number.isFinite(time)) return time;
  }
  return Number.NaN;
}

/** A book's activity time: the newest of its legacy time and its documents' `updatedAt` (NaN when none parses). */
export function bookActivityTime(book: LegacyTimedBook, documentTimes: readonly string[]): number {
  const legacy = migrateLegacyTime(book, documentTimes);
  const documents = newest(documentTimes);
  if (!Number.isFinite(legacy)) return documents;
  return Number.isFinite(documents) ? Math.max(legacy, documents) : legacy;
}
