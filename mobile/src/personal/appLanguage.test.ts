import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '@/i18n';
import type { StringStore } from '@/storage/stringStore';
import { initializeDeviceLanguage, languageNames, readAppLanguage, resolveAppLanguage, setAppLanguage } from './appLanguage';
import { legalDocumentUrl } from './legalLinks';

function memory(entries: Record<string, string> = {}, failing = false): StringStore & { values: Map<string, string> } {
  const values = new Map(Object.entries(entries));
  return {
    values,
    get: async (key) => { if (failing) throw new Error('storage unavailable'); return values.get(key) ?? null; },
    set: async (key, value) => { if (failing) throw new Error('storage unavailable'); values.set(key, value); },
    remove: async (key) => { values.delete(key); },
  };
}

afterEach(async () => {
  await i18n.changeLanguage('en');
});

describe('application language', () => {
  it.each([
    ['Taiwanese Chinese', ['zh-TW'], 'zh-Hant'],
    ['Portuguese (Portugal)', ['pt-PT'], 'pt-BR'],
    ['an unsupported language', ['fr-FR'], 'en'],
    ['the first supported of several', ['fr-FR', 'ja-JP', 'ko-KR'], 'ja'],
    ['no language at all', [], 'en'],
  ])('"device" on a system set to %s gives its match', (_, device, expected) => {
    expect(resolveAppLanguage('device', device)).toBe(expected);
  });

  it('a chosen locale wins over the device', () => {
    expect(resolveAppLanguage('es', ['ko-KR'])).toBe('es');
  });

  it.each([
    ['ja', 'ja'], ['device', 'device'], ['fr', 'device'], ['"ja"', 'device'],
  ])('reads the stored %s as %s', async (stored, expected) => {
    expect(await readAppLanguage(memory({ 'app-language': stored }))).toBe(expected);
  });

  it('stores the choice and switches the interface to it', async () => {
    const preferences = memory();
    expect(await setAppLanguage('ja', preferences)).toBe('ja');
    expect(preferences.values.get('app-language')).toBe('ja');
    expect(i18n.language).toBe('ja');
    expect(i18n.t('account.title')).toBe('マイページ');
    expect(await initializeDeviceLanguage(preferences)).toBe('ja');
  });

  it('a choice that cannot be stored keeps the language as it was', async () => {
    await i18n.changeLanguage('ko');
    await expect(setAppLanguage('ja', memory({}, true))).rejects.toThrow('storage unavailable');
    expect(i18n.language).toBe('ko');
  });

  it('names each language in its own catalogue', () => {
    expect(languageNames).toEqual({
      en: 'English', ko: '한국어', ja: '日本語', 'zh-Hans': '简体中文', 'zh-Hant': '繁體中文', es: 'Español', 'pt-BR': 'Português (Brasil)',
    });
  });
});

describe('legal links', () => {
  it.each([
    ['https://tavrin.app', 'ja', 'terms', 'https://tavrin.app/ja/terms/'],
    ['https://tavrin.app/', 'ko', 'privacy', 'https://tavrin.app/ko/privacy/'],
    ['https://tavrin.app//', 'zh-Hant', 'support', 'https://tavrin.app/zh-Hant/support/'],
    ['https://tavrin.app', 'pt-PT', 'terms', 'https://tavrin.app/pt-BR/terms/'],
    ['https://tavrin.app', 'xx', 'terms', 'https://tavrin.app/en/terms/'],
  ] as const)('%s in %s for %s is %s', (site, language, kind, url) => {
    expect(legalDocumentUrl(site, language, kind)).toBe(url);
  });
});
