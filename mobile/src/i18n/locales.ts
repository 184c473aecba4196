/** The languages of the application, in the order the language picker shows them. */
export const supportedLocales = ['en', 'ko', 'ja', 'zh-Hans', 'zh-Hant', 'es', 'pt-BR'] as const;

/** One of `supportedLocales`. */
export type SupportedLocale = (typeof supportedLocales)[number];

const CHINESE_TRADITIONAL_REGIONS = /-(tw|hk|mo)(-|$)/;

/** The supported language a platform locale tag (BCP 47 or with "_") stands for, or undefined. */
export function matchSupportedLocale(tag: string): SupportedLocale | undefined {
  const normalised = tag.replaceAll('_', '-').toLowerCase();
  if (normalised === '') return undefined;
  const primary = normalised.split('-')[0];
  if (primary === 'zh') {
    if (normalised.includes('-hant')) return 'zh-Hant';
    if (normalised.includes('-hans')) return 'zh-Hans';
    return CHINESE_TRADITIONAL_REGIONS.test(normalised) ? 'zh-Hant' : 'zh-Hans';
  }
  if (primary === 'pt') return 'pt-BR';
  return supportedLocales.find((locale) => locale.toLowerCase() === primary);
}

/** The match of the first tag that matches, else "en". */
export function resolveSupportedLocale(tags: readonly string[]): SupportedLocale {
  for (const tag of tags) {
    const match = matchSupportedLocale(tag);
    if (match) return match;
  }
  return 'en';
}
