import { check } from '@/records/checks';

const DAY_MS = 86_400_000;

/**
 * A time in the one ISO-8601 form (`toISOString`) in which the store writes and compares times as text.
 * Throws "Invalid time" for anything that does not parse.
 */
export function isoTime(value: string | number | Date): string {
  const milliseconds = value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Date.parse(value);
  check(Number.isFinite(milliseconds), 'Invalid time');
  return new Date(milliseconds).toISOString();
}

/** The current time in the store's ISO form. */
export function currentTime(): string {
  return new Date().toISOString();
}

/** The ISO time `days` whole days (86,400,000 ms each) after `time`; throws "Invalid retention days" for a non-number. */
export function daysAfter(time: string, days: number): string {
  check(Number.isFinite(days), 'Invalid retention days');
  return isoTime(Date.parse(isoTime(time)) + days * DAY_MS);
}
