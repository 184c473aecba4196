/** True when the platform accepts `zone` as a time zone name. */
export function isTimeZone(zone: unknown): zone is string {
  if (typeof zone !== 'string' || zone === '') return false;
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/** The zone days of activity are counted in: the preferred one when valid, else the device's, else "UTC". */
export function resolveActivityTimeZone(preferred?: string): string {
  if (isTimeZone(preferred)) return preferred;
  const device = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return isTimeZone(device) ? device : 'UTC';
}
