import type { CoachmarkPreferences } from './CoachmarkContext';

/** The preference key. */
export const COACHMARK_PREFERENCES_KEY = 'guidance.coachmarks.v1';

const isTextArray = (value: unknown): value is string[] => Array.isArray(value) && value.every((item) => typeof item === 'string');

/** Reads the stored value: missing means both lists empty and tours on; anything malformed is refused. */
export function parseCoachmarkPreferences(value: string | null): CoachmarkPreferences {
  if (value === null) return { completed: [], suppressed: [] };
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    throw new Error('Invalid coachmark preferences');
  }
  const fields = typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
  if (!isTextArray(fields.completed) || !isTextArray(fields.suppressed)) throw new Error('Invalid coachmark preferences');
  if (fields.off !== undefined && typeof fields.off !== 'boolean') throw new Error('Invalid coachmark preferences');
  return { completed: fields.completed, suppressed: fields.suppressed, ...(fields.off === true ? { off: true } : {}) };
}
