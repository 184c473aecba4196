import { setApiMessageLocalizer } from '@/api';
import { baseI18nInitialization, i18n, localeCatalogs, matchSupportedLocale, resolveSupportedLocale } from '@/i18n';
import { preferencesStorage } from '@/storage';

/** Preference key of the writer's language choice ("device" or a locale). */
export const APP_LANGUAGE_KEY = 'app-language';

/** The interface language: the stored choice when it names a supported locale, else the device's locales. */
export async function applyInterfaceLanguage(): Promise<void> {
  const stored = await preferencesStorage.get(APP_LANGUAGE_KEY);
  const chosen = stored === null ? undefined : matchSupportedLocale(stored);
  const device = typeof navigator === 'undefined' ? [] : [...(navigator.languages ?? [navigator.language])];
  await i18n.changeLanguage(chosen ?? resolveSupportedLocale(device));
}

let inFlight: Promise<void> | null = null;

async function setUp(): Promise<void> {
  await baseI18nInitialization;
  for (const [locale, catalog] of Object.entries(localeCatalogs)) {
    i18n.addResourceBundle(locale, 'translation', catalog, true, true);
  }
  await applyInterfaceLanguage();
  setApiMessageLocalizer((key, parameters) => (i18n.exists(key) ? i18n.t(key, parameters) : undefined));
}

/** The translation set-up; concurrent calls share one run, and a settled run is forgotten so a later call runs again. */
export function initializeI18n(): Promise<void> {
  inFlight ??= setUp().finally(() => {
    inFlight = null;
  });
  return inFlight;
}
