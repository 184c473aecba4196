import { hostNamesMac } from '@/shell/internals';
import { supportedLocales, type SupportedLocale } from './locales';

/** A catalogue: a tree of objects whose leaves are the texts. */
export interface Catalog {
  [key: string]: string | Catalog;
}

/**
 * Merges catalogue files into `target`. Each area of the application keeps its own file per
 * language, so a key defined twice is a mistake, never an override.
 */
export function mergeCatalog(target: Catalog, source: Catalog, origin: string, path = ''): Catalog {
  for (const [name, value] of Object.entries(source)) {
    const key = path ? `${path}.${name}` : name;
    const existing = target[name];
    if (typeof value === 'string') {
      if (existing !== undefined) throw new Error(`Translation key ${key} is defined twice (${origin})`);
      target[name] = value;
    } else if (typeof value === 'object' && value !== null) {
      if (typeof existing === 'string') throw new Error(`Translation key ${key} is defined twice (${origin})`);
      target[name] = mergeCatalog(existing ?? {}, value, origin, key);
    } else {
      throw new Error(`Translation key ${key} is not text (${origin})`);
    }
  }
  return target;
}

/** Groups catalogue files by the language folder in their path and merges each group in path order. */
export function buildCatalogs(files: Record<string, Catalog>): Record<SupportedLocale, Catalog> {
  const catalogs = Object.fromEntries(supportedLocales.map((locale) => [locale, {} as Catalog])) as Record<SupportedLocale, Catalog>;
  for (const path of Object.keys(files).sort()) {
    const language = path.split('/').at(-2) as SupportedLocale;
    if (!(language in catalogs)) throw new Error(`Catalogue file for an unsupported language: ${path}`);
    mergeCatalog(catalogs[language], files[path], path);
  }
  return catalogs;
}

/** The suffix of a text's wording for a computer that is not a Mac. */
export const COMPUTER_WORDING = '_computer';

/**
 * The catalogue as the host reads it. A text that names the Mac ("saved on this Mac") has a sibling
 * with the suffix "_computer" that says "this computer": on a Mac the sibling goes, elsewhere it takes
 * the text's place. Either way the catalogue's keys stay those of the Mac's.
 */
export function hostWording(catalog: Catalog, namesMac: boolean): Catalog {
  const out: Catalog = {};
  for (const [name, value] of Object.entries(catalog)) {
    if (name.endsWith(COMPUTER_WORDING) && typeof value === 'string' && typeof catalog[name.slice(0, -COMPUTER_WORDING.length)] === 'string') continue;
    const computer = catalog[name + COMPUTER_WORDING];
    if (typeof value !== 'string') out[name] = hostWording(value, namesMac);
    else out[name] = !namesMac && typeof computer === 'string' ? computer : value;
  }
  return out;
}

const files = import.meta.glob<Catalog>('./locales/*/*.json', { eager: true, import: 'default' });

/** The catalogue of every supported language, combined from its per-area files, in the host's wording. */
export const localeCatalogs: Record<SupportedLocale, Catalog> = Object.fromEntries(
  Object.entries(buildCatalogs(files)).map(([locale, catalog]) => [locale, hostWording(catalog, hostNamesMac())]),
) as Record<SupportedLocale, Catalog>;

/** Each catalogue wrapped as the single namespace "translation". */
export const localeResources: Record<SupportedLocale, { translation: Catalog }> = Object.fromEntries(
  supportedLocales.map((locale) => [locale, { translation: localeCatalogs[locale] }]),
) as Record<SupportedLocale, { translation: Catalog }>;

/** Every dotted key of a catalogue with its text. */
export function flattenCatalog(catalog: Catalog, path = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [name, value] of Object.entries(catalog)) {
    const key = path ? `${path}.${name}` : name;
    if (typeof value === 'string') out.set(key, value);
    else for (const [inner, text] of flattenCatalog(value, key)) out.set(inner, text);
  }
  return out;
}
