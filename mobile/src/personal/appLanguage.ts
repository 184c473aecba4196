import {
  baseI18nInitialization, i18n, localeCatalogs, matchSupportedLocale, resolveSupportedLocale, supportedLocales, type SupportedLocale,
} from '@/i18n';
import { preferencesStorage } from '@/storage';
import type { StringStore } from '@/storage/stringStore';
import { APP_LANGUAGE_KEY as APP_LANGUAGE_PREFERENCE } from '@/startup/initializeI18n';

/** Full storage key of the language choice. */
export const APP_LANGUAGE_KEY = `tavrin.preferences.${APP_LANGUAGE_PREFERENCE}`;

/** The language choice: a supported locale or "device". */
export type AppLanguage = SupportedLocale | 'device';

/** Each choice of the language list in its order, "device" first. */
export const appLanguageChoices: readonly AppLanguage[] = ['device', ...supportedLocales];

/** Each language by its own catalogue's name for itself. */
export const languageNames: Record<SupportedLocale, string> = Object.fromEntries(
  supportedLocales.map((locale) => [locale, (localeCatalogs[locale].languageSettings as Record<string, string>).nativeName]),
) as Record<SupportedLocale, string>;

const isSupported = (value: string | null): value is SupportedLocale => (supportedLocales as readonly string[]).includes(value ?? '');

/** The stored choice when it is a supported locale, else "device". */
export async function readAppLanguage(preferences: StringStore = preferencesStorage): Promise<AppLanguage> {
  const stored = await preferences.get(APP_LANGUAGE_PREFERENCE);
  return isSupported(stored) ? stored : 'device';
}

/** The platform's preferred languages, first preference first. */
function deviceLanguages(): string[] {
  if (typeof navigator === 'undefined') return [];
  return [...(navigator.languages?.length ? navigator.languages : [navigator.language])];
}

/** The language a choice stands for: the locale itself, or the first supported match of the device's languages. */
export function resolveAppLanguage(choice: AppLanguage, device: readonly string[] = deviceLanguages()): SupportedLocale {
  return choice === 'device' ? resolveSupportedLocale(device) : (matchSupportedLocale(choice) ?? 'en');
}

/** Switches the interface (and the page's language attribute) to a choice, once the translations are set up. */
export async function applyAppLanguage(choice: AppLanguage, device?: readonly string[]): Promise<SupportedLocale> {
  await baseI18nInitialization;
  const language = resolveAppLanguage(choice, device);
  await i18n.changeLanguage(language);
  if (typeof document !== 'undefined') document.documentElement.lang = language;
  return language;
}

/** Stores the choice, then applies it; a choice that cannot be stored changes nothing. */
export async function setAppLanguage(choice: AppLanguage, preferences: StringStore = preferencesStorage): Promise<SupportedLocale> {
  await preferences.set(APP_LANGUAGE_PREFERENCE, choice);
  return applyAppLanguage(choice);
}

/** Applies the stored choice, or the device's languages when it cannot be read. */
export async function initializeDeviceLanguage(preferences: StringStore = preferencesStorage): Promise<SupportedLocale> {
  let choice: AppLanguage = 'device';
  try {
    choice = await readAppLanguage(preferences);
  } catch {
    // An unreadable store leaves the device's languages.
  }
  return applyAppLanguage(choice);
}
