import './theme.css';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { i18n } from '@/i18n/i18n';
import { preferencesStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';
import { isAbortError } from './abort';
import { loadRemoteFont } from './fonts';
import { paletteTheme, parseThemePalette, type ThemePalette } from './palettes';
import { InputColorContext, ThemeContext, UIFontContext, type ThemeContextValue } from './ThemeContext';
import { themeVariables } from './themeVariables';
import { parseThemePreference, resolveThemePreference, type ThemePreference } from './themePreference';
import {
  createTypographyCommit, DEFAULT_TYPOGRAPHY, parseTypographyPreference, resolveDocumentTypography,
  TYPOGRAPHY_PREFERENCE_KEY, type Typography, type TypographyFont,
} from './typography';
import { useSystemColorScheme } from './useSystemColorScheme';

const THEME_KEY = 'appearance.theme';
const PALETTE_KEY = 'appearance.palette';

/** Props of `ThemeProvider`; the storage and font loader can be replaced for tests. */
export interface ThemeProviderProps {
  children?: ReactNode;
  storage?: StringStore;
  loadFont?: (font: TypographyFont, signal?: AbortSignal) => Promise<void>;
}

const asError = (error: unknown, fallback: string) => (error instanceof Error ? error : new Error(fallback));

/**
 * Restores the appearance preferences, applies the scheme and palette to the page as CSS custom
 * properties, loads the chosen font and provides the theme and the document typography.
 */
export function ThemeProvider({ children, storage = preferencesStorage, loadFont = loadRemoteFont }: ThemeProviderProps) {
  const system = useSystemColorScheme();
  const [preference, setPreferenceState] = useState<ThemePreference>('system');
  const [palette, setPaletteState] = useState<ThemePalette>('mono');
  const [typography, setTypographyState] = useState<Typography>(DEFAULT_TYPOGRAPHY);
  const [ready, setReady] = useState(false);
  const [loadedFont, setLoadedFont] = useState<TypographyFont | null>(null);
  const [fontError, setFontError] = useState<Error | null>(null);
  const rootView = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let alive = true;
    Promise.all([storage.get(THEME_KEY), storage.get(TYPOGRAPHY_PREFERENCE_KEY), storage.get(PALETTE_KEY)])
      .then(([storedTheme, storedTypography, storedPalette]) => {
        if (!alive) return;
        setPreferenceState(parseThemePreference(storedTheme));
        setTypographyState(parseTypographyPreference(storedTypography));
        setPaletteState(parseThemePalette(storedPalette));
      })
      .catch(() => undefined)
      .finally(() => { if (alive) setReady(true); });
    return () => { alive = false; };
  }, [storage]);

  useEffect(() => {
    if (!ready) return;
    const controller = new AbortController();
    const font = typography.font;
    setFontError(null);
    loadFont(font, controller.signal).then(
      () => { if (!controller.signal.aborted) setLoadedFont(font); },
      (error: unknown) => {
        if (!controller.signal.aborted) setFontError(asError(error, 'Font download failed'));
      },
    );
    return () => controller.abort();
  }, [ready, typography.font, loadFont]);

  const colorScheme = resolveThemePreference(preference, system);
  const tokens = paletteTheme(palette);

  useLayoutEffect(() => {
    const root = document.documentElement;
    root.style.colorScheme = colorScheme;
    if (preference === 'system') root.removeAttribute('data-theme');
    else root.setAttribute('data-theme', preference);
    const variables = themeVariables(colorScheme, tokens);
    for (const [name, value] of Object.entries(variables)) {
      root.style.setProperty(name, value);
      rootView.current?.style.setProperty(name, value);
    }
    document.body?.style.setProperty('background-color', tokens[colorScheme].background);
  }, [colorScheme, preference, tokens]);

  const commit = useMemo(() => createTypographyCommit(storage, () => undefined), [storage]);

  const setPreference = useCallback(async (value: ThemePreference) => {
    setPreferenceState(value);
    await storage.set(THEME_KEY, value);
  }, [storage]);

  const setPalette = useCallback(async (name: ThemePalette) => {
    await storage.set(PALETTE_KEY, name);
    setPaletteState(name);
  }, [storage]);

  const setTypography = useCallback(async (next: Typography, signal?: AbortSignal) => {
    try {
      await loadFont(next.font, signal);
    } catch (error) {
      if (isAbortError(error) || signal?.aborted) throw error;
      console.warn('Font load failed', { font: next.font, message: error instanceof Error ? error.message : String(error) });
      throw new Error(i18n.t('my.fontDownloadFailed'));
    }
    await commit(next, signal);
    setLoadedFont(next.font);
    setFontError(null);
    setTypographyState(next);
  }, [commit, loadFont]);

  const fontsLoaded = loadedFont === typography.font;
  const value = useMemo<ThemeContextValue>(() => ({
    tokens, palette, setPalette, typography, setTypography, preference, colorScheme, ready, fontsLoaded, fontError, setPreference,
  }), [tokens, palette, setPalette, typography, setTypography, preference, colorScheme, ready, fontsLoaded, fontError, setPreference]);
  const documentTypography = useMemo(() => resolveDocumentTypography(typography, fontsLoaded), [typography, fontsLoaded]);

  return (
    <ThemeContext.Provider value={value}>
      <UIFontContext.Provider value={documentTypography}>
        <InputColorContext.Provider value={tokens[colorScheme].primary}>
          {/* A flex column filling its place, so the frames below it get the window's full height. */}
          <div ref={rootView} className="theme-root"
            style={{ backgroundColor: tokens[colorScheme].background, display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, minHeight: '100%' }}>
            {children}
          </div>
        </InputColorContext.Provider>
      </UIFontContext.Provider>
    </ThemeContext.Provider>
  );
}
