// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import type { StringStore } from '@/storage/stringStore';
import { useTestRoot } from '@/testing/reactRoot';
import { useTheme, type ThemeContextValue } from './ThemeContext';
import { ThemeProvider } from './ThemeProvider';

let theme: ThemeContextValue | null;
const Probe = () => { theme = useTheme(); return null; };
const current = () => theme as ThemeContextValue;

function store(seed: Record<string, string>) {
  const data = new Map(Object.entries(seed));
  const storage: StringStore = {
    get: async (key) => data.get(key) ?? null,
    set: async (key, value) => { data.set(key, value); },
    remove: async (key) => { data.delete(key); },
  };
  return { storage, data };
}

function systemScheme(dark: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: dark && query.includes('dark'), media: query, addEventListener: () => undefined, removeEventListener: () => undefined,
  }));
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  theme = null;
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute('data-theme');
});
// After-hooks run last-registered first, so the root unmounts before the globals are restored.
const view = useTestRoot();

describe('theme provider', () => {
  it('reads a stored palette name as the system scheme and follows a dark system', async () => {
    systemScheme(true);
    const { storage } = store({ 'appearance.theme': 'sepia', 'appearance.palette': 'rose' });
    const loadFont = vi.fn(async () => undefined);
    await act(async () => view.root.render(<ThemeProvider storage={storage} loadFont={loadFont}><Probe /></ThemeProvider>));
    expect(current()).toMatchObject({ preference: 'system', colorScheme: 'dark', palette: 'rose', ready: true, fontsLoaded: true });
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
    expect(document.documentElement.style.getPropertyValue('--color-surface')).toBe('#191116');
    expect(loadFont).toHaveBeenCalledWith('inter', expect.anything());

    await act(async () => current().setPreference('light'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(document.documentElement.style.getPropertyValue('--color-surface')).toBe('#FFF9FB');
  });

  it('keeps the typography and the stored value when the new font cannot be loaded', async () => {
    systemScheme(false);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { storage, data } = store({ 'appearance.typography': '{"font":"inter","size":"large"}' });
    const loadFont = vi.fn(async (font: string) => { if (font === 'ridi') throw new Error('Font download failed (503)'); });
    await act(async () => view.root.render(<ThemeProvider storage={storage} loadFont={loadFont}><Probe /></ThemeProvider>));
    const before = current().typography;
    await act(async () => {
      await expect(current().setTypography({ ...before, font: 'ridi' })).rejects.toThrow(i18n.t('my.fontDownloadFailed'));
    });
    expect(current().typography).toEqual(before);
    expect(data.get('appearance.typography')).toBe('{"font":"inter","size":"large"}');

    await act(async () => current().setTypography({ ...before, font: 'suite' }));
    expect(current()).toMatchObject({ typography: { font: 'suite', size: 'large' }, fontsLoaded: true, fontError: null });
    expect(JSON.parse(data.get('appearance.typography') ?? '')).toMatchObject({ font: 'suite' });
  });
});
