import { describe, expect, it } from 'vitest';
import { matchSupportedLocale, resolveSupportedLocale } from './locales';

describe('locale matching', () => {
  it.each([
    ['ko_KR', 'ko'], ['ko', 'ko'], ['EN-us', 'en'], ['ja-JP', 'ja'], ['es-MX', 'es'],
    ['zh-HK', 'zh-Hant'], ['zh-TW', 'zh-Hant'], ['zh_MO', 'zh-Hant'], ['zh-Hant-CN', 'zh-Hant'], ['zh-hans-TW', 'zh-Hans'],
    ['zh-SG', 'zh-Hans'], ['zh', 'zh-Hans'], ['zh-CN', 'zh-Hans'], ['zh-TWN', 'zh-Hans'],
    ['pt-PT', 'pt-BR'], ['pt', 'pt-BR'], ['fr-FR', undefined], ['', undefined], ['english', undefined],
  ])('%s gives %s', (tag, expected) => {
    expect(matchSupportedLocale(tag)).toBe(expected);
  });

  it.each([
    [['fr-FR', 'ja-JP'], 'ja'],
    [['de', 'it'], 'en'],
    [[], 'en'],
    [['', 'zh_TW', 'ko'], 'zh-Hant'],
  ])('%j resolves to %s', (tags, expected) => {
    expect(resolveSupportedLocale(tags)).toBe(expected);
  });
});
