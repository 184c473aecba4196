import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import { localeResources } from './catalogs';
import { supportedLocales } from './locales';

/** The application's one translation instance. */
export const i18n = i18next.createInstance();

// The page's root language follows the interface language, so assistive technology reads each text in
// its own language and the browser picks the right fonts and line breaking.
i18n.on('languageChanged', (language: string) => {
  if (typeof document !== 'undefined') document.documentElement.lang = i18n.resolvedLanguage ?? language;
});

/** The promise of the instance's first initialisation; start-up waits for it before showing texts. */
export const baseI18nInitialization: Promise<unknown> = i18n.use(initReactI18next).init({
  lng: 'ko',
  fallbackLng: 'en',
  supportedLngs: [...supportedLocales],
  resources: localeResources,
  ns: ['translation'],
  defaultNS: 'translation',
  interpolation: { escapeValue: false },
  compatibilityJSON: 'v4',
  react: { bindI18nStore: 'added removed' },
  returnNull: false,
});
