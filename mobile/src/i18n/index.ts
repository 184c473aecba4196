export { baseI18nInitialization, i18n } from './i18n';
export { hostWording, localeCatalogs, localeResources } from './catalogs';
export type { Catalog } from './catalogs';
export { matchSupportedLocale, resolveSupportedLocale, supportedLocales } from './locales';
export type { SupportedLocale } from './locales';
