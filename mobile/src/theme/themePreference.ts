import type { SchemeName } from './colors';

/** The appearance choices. */
export const themePreferences = ['system', 'light', 'dark'] as const;
/** "system", "light" or "dark". */
export type ThemePreference = (typeof themePreferences)[number];

/** True when `value` is an appearance choice. */
export function isThemePreference(value: unknown): value is ThemePreference {
  return typeof value === 'string' && (themePreferences as readonly string[]).includes(value);
}

/** The stored appearance, or "system" for anything else. */
export function parseThemePreference(value: unknown): ThemePreference {
  return isThemePreference(value) ? value : 'system';
}

/** The scheme a preference stands for: "system" follows the system scheme, the others stand. */
export function resolveThemePreference(preference: ThemePreference, system: SchemeName): SchemeName {
  return preference === 'system' ? (system === 'dark' ? 'dark' : 'light') : preference;
}
