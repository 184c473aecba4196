/**
 * Canonical JSON text of a value: no white space, the keys of every object at every depth sorted by
 * UTF-16 code units, arrays in their order. Equal texts mean equal values.
 */
export function serializePreferences(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((item) => serializePreferences(item ?? null)).join(',')}]`;
  if (typeof value === 'object' && value !== null) {
    const entries = Object.keys(value)
      .sort()
      .filter((key) => (value as Record<string, unknown>)[key] !== undefined)
      .map((key) => `${JSON.stringify(key)}:${serializePreferences((value as Record<string, unknown>)[key])}`);
    return `{${entries.join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}
