import { describe, expect, it } from 'vitest';
import { type Catalog, buildCatalogs, flattenCatalog, hostWording, localeCatalogs, mergeCatalog } from './catalogs';
import { supportedLocales } from './locales';

const english = flattenCatalog(localeCatalogs.en);
const pluralForm = /_(zero|one|two|few|many|other)$/;
const variables = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe('catalogues', () => {
  it.each(supportedLocales.filter((l) => l !== 'en'))('%s holds every English key with the same interpolations', (locale) => {
    const catalog = flattenCatalog(localeCatalogs[locale]);
    const missing = [...english.keys()].filter((key) => !catalog.has(key) && !(locale === 'ko' && pluralForm.test(key)));
    const extra = [...catalog.keys()].filter((key) => !english.has(key));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
    const mismatched = [...catalog].filter(([key, text]) => variables(text).join() !== variables(english.get(key) ?? '').join());
    expect(mismatched).toEqual([]);
  });

  it.each(supportedLocales)('%s has no empty text and names itself', (locale) => {
    const catalog = flattenCatalog(localeCatalogs[locale]);
    expect([...catalog].filter(([, text]) => text.trim() === '')).toEqual([]);
    const names = { en: 'English', ko: '한국어', ja: '日本語', 'zh-Hans': '简体中文', 'zh-Hant': '繁體中文', es: 'Español', 'pt-BR': 'Português (Brasil)' };
    expect(catalog.get('languageSettings.nativeName')).toBe(names[locale]);
  });

  // A number before a word that changes with it ("1 day", "2 days") needs both forms in these languages; a
  // unit that stays the same ("5 min") or a number after its word ("Page 2") needs none.
  const countedWord = /\{\{count\}\}[ \u00a0]?(?!(?:min|h)\b)\p{L}/u;
  const numberBeforeWord = /\{\{(?:days|people|edges|total|visible|completed)\}\}[ \u00a0]+(?!(?:done|hechas|concluídas|feitas)\b)\p{L}/u;
  it.each(['en', 'es', 'pt-BR'] as const)('%s gives every counted word its singular and plural forms', (locale) => {
    const catalog = flattenCatalog(localeCatalogs[locale]);
    const missing = [...catalog]
      .filter(([key, text]) => !pluralForm.test(key) && (countedWord.test(text) || numberBeforeWord.test(text)))
      .filter(([key]) => !catalog.has(`${key}_one`) || !catalog.has(`${key}_other`))
      .map(([key, text]) => `${key}: ${text}`);
    expect(missing).toEqual([]);
  });

  it('holds Korean plurals only as the plain key', () => {
    expect([...flattenCatalog(localeCatalogs.ko).keys()].filter((key) => pluralForm.test(key))).toEqual([]);
  });

  it('refuses a key defined by two area files, and files of unknown languages', () => {
    expect(() => mergeCatalog({ a: { b: 'x' } }, { a: { b: 'y' } }, 'two.json')).toThrow('Translation key a.b is defined twice (two.json)');
    expect(() => mergeCatalog({ a: 'x' }, { a: { b: 'y' } }, 'two.json')).toThrow('defined twice');
    expect(() => buildCatalogs({ './locales/fr/x.json': {} })).toThrow('unsupported language');
    expect(flattenCatalog(buildCatalogs({ './locales/en/a.json': { g: { x: '1' } }, './locales/en/b.json': { g: { y: '2' } } }).en))
      .toEqual(new Map([['g.x', '1'], ['g.y', '2']]));
  });
});

describe('host wording', () => {
  const source = buildCatalogs(import.meta.glob<Catalog>('./locales/*/*.json', { eager: true, import: 'default' }));
  const namesMac = /\bMac\b/;

  it.each(supportedLocales)('%s: every text that names the Mac says "this computer" off a Mac', (locale) => {
    const texts = flattenCatalog(source[locale]);
    const macTexts = [...texts].filter(([key, text]) => namesMac.test(text) && !key.endsWith('_computer'));
    expect(macTexts.length).toBeGreaterThan(0);
    const computer = flattenCatalog(hostWording(source[locale], false));
    const mac = flattenCatalog(hostWording(source[locale], true));
    expect([...computer].filter(([, text]) => namesMac.test(text))).toEqual([]);
    for (const [key, text] of macTexts) {
      expect(mac.get(key)).toBe(text);
      expect(computer.get(key)).toBe(texts.get(`${key}_computer`));
    }
    // The keys are the same on both hosts: the variants themselves are gone.
    expect([...computer.keys()]).toEqual([...mac.keys()]);
    expect([...mac.keys()].filter((key) => key.endsWith('_computer'))).toEqual([]);
  });

  it.each<{ catalog: Catalog; mac: Catalog; other: Catalog }>([
    { catalog: { a: 'on this Mac', a_computer: 'on this computer' }, mac: { a: 'on this Mac' }, other: { a: 'on this computer' } },
    { catalog: { g: { a: 'x', b: 'y', b_computer: 'z' } }, mac: { g: { a: 'x', b: 'y' } }, other: { g: { a: 'x', b: 'z' } } },
    // A key that merely ends like a variant, with no text of its own beside it, is an ordinary text.
    { catalog: { lone_computer: 'kept' }, mac: { lone_computer: 'kept' }, other: { lone_computer: 'kept' } },
  ])('$catalog', ({ catalog, mac, other }) => {
    expect(hostWording(catalog, true)).toEqual(mac);
    expect(hostWording(catalog, false)).toEqual(other);
  });
});
