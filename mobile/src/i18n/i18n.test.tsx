// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { useTranslation } from 'react-i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from './i18n';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeAll(async () => {
  await baseI18nInitialization;
});

describe('translation instance', () => {
  it('starts in Korean', () => {
    expect(i18n.language).toBe('ko');
    expect(i18n.t('reading.untitled')).toBe('제목 없는 글');
    expect(document.documentElement.lang).toBe('ko');
  });

  it('sets the page\'s root language to every language it changes to', async () => {
    for (const language of ['zh-Hant', 'pt-BR', 'en', 'ko']) {
      await i18n.changeLanguage(language);
      expect(document.documentElement.lang).toBe(language);
    }
  });

  it.each([
    ['en', 1, '1 book'], ['en', 2, '2 books'], ['en', 0, '0 books'],
    ['ko', 1, '책 1권'], ['ko', 5, '책 5권'],
    ['es', 1, '1 libro'], ['pt-BR', 2, '2 livros'], ['pt-BR', 0, '0 livro'], ['ja', 3, '3冊'], ['zh-Hant', 1, '1 本書'],
  ])('%s with count %i shows "%s" (the platform\'s plural category)', (lng, count, text) => {
    expect(i18n.t('library.home.bookCount', { lng, count })).toBe(text);
  });

  it('interpolates without escaping, falls back to English, and shows a missing key as itself', () => {
    expect(i18n.t('editor.characters.portrait', { lng: 'en', name: 'Tom & <Jerry>' })).toBe('Illustration of Tom & <Jerry>');
    i18n.addResource('en', 'translation', 'test.onlyEnglish', 'Only in English');
    expect(i18n.t('test.onlyEnglish', { lng: 'ja' })).toBe('Only in English');
    expect(i18n.t('test.notThere', { lng: 'ko' })).toBe('test.notThere');
  });

  it('re-renders bound screens when the language changes', async () => {
    const Screen = () => <p>{useTranslation().t('reading.share')}</p>;
    const host = document.body.appendChild(document.createElement('div'));
    const root = createRoot(host);
    await act(async () => root.render(<Screen />));
    expect(host.textContent).toBe('공유하기');
    await act(async () => { await i18n.changeLanguage('es'); });
    expect(host.textContent).toBe('Compartir');
    await act(async () => { await i18n.changeLanguage('ko'); });
    await act(async () => root.unmount());
  });
});
