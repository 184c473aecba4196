import { describe, expect, it } from 'vitest';

import { resolveDictationLocale } from './resolveDictationLocale';

describe('resolveDictationLocale', () => {
  it.each([
    ['Asia/Seoul', 'en-US', 'ko-KR'],
    ['ROK', 'en', 'ko-KR'],
    ['America/Argentina/Ushuaia', 'en-US', 'es-AR'],
    ['America/Argentina/Nowhere', 'de_DE', 'es-AR'],
    ['America/Indiana/Knox', 'ko-KR', 'en-US'],
    ['America/Kentucky/Louisville', 'ko-KR', 'en-US'],
    ['Europe/Kyiv', 'en', 'uk-UA'],
    ['NZ-CHAT', 'en', 'en-NZ'],
    ['America/Sao_Paulo', 'en-US', 'pt-BR'],
    ['Asia/Kolkata', 'hi_IN', 'hi-IN'],
    ['Asia/Kolkata', '', 'en-US'],
    [null, 'zh_Hant_TW', 'zh-Hant-TW'],
    [undefined, '', 'en-US'],
    ['', 'fr-CA', 'fr-CA'],
  ])('zone %s with tag %j gives %s', (zone, tag, locale) => {
    expect(resolveDictationLocale(zone, tag)).toBe(locale);
  });
});
