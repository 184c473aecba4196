import { newestFirst, type HomeBook } from '../homeContent';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** How many recent books the sidebar lists: 5 expanded, 6 folded. */
export const recentBookCount = (collapsed: boolean) => (collapsed ? 6 : 5);

/** The books the sidebar offers: without a PIN, holding documents, newest activity first. */
export function sidebarRecentBooks(books: readonly HomeBook[], collapsed: boolean): HomeBook[] {
  return books.filter((book) => !book.locked && book.documentCount > 0).sort(newestFirst).slice(0, recentBookCount(collapsed));
}

/** The relative wording of a book's activity: a key under "navigation.sidebar." with its count, or a date. */
export type ActivityLabel =
  | { readonly key: 'activityNow' | 'activityYesterday' }
  | { readonly key: 'activityMinutes' | 'activityHours' | 'activityDays'; readonly count: number }
  | { readonly key: 'date' };

/** Under a minute "now", under an hour minutes, under a day hours, one day "yesterday", under 7 days days, else a date. */
export function activityLabel(time: number, now: number): ActivityLabel {
  const elapsed = Math.max(0, now - time);
  if (elapsed < MINUTE) return { key: 'activityNow' };
  if (elapsed < HOUR) return { key: 'activityMinutes', count: Math.floor(elapsed / MINUTE) };
  if (elapsed < DAY) return { key: 'activityHours', count: Math.floor(elapsed / HOUR) };
  const days = Math.floor(elapsed / DAY);
  if (days === 1) return { key: 'activityYesterday' };
  if (days < 7) return { key: 'activityDays', count: days };
  return { key: 'date' };
}

/** Older books fade: full for the current book and within a day, 0.9 within 3 days, 0.75 within 7, 0.6 within 30, else 0.5. */
export function activityOpacity(time: number, now: number, current: boolean): number {
  const elapsed = now - time;
  if (current || elapsed <= DAY) return 1;
  if (elapsed <= 3 * DAY) return 0.9;
  if (elapsed <= 7 * DAY) return 0.75;
  if (elapsed <= 30 * DAY) return 0.6;
  return 0.5;
}
