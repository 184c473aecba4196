import { createContext, useContext } from 'react';
import type { SchemeName, ThemeTokens } from './colors';
import type { ThemePalette } from './palettes';
import type { ThemePreference } from './themePreference';
import { resolveDocumentTypography, DEFAULT_TYPOGRAPHY, type DocumentTypography, type Typography } from './typography';

/** What `useTheme` gives. */
export interface ThemeContextValue {
  /** The palette's token set. */
  tokens: ThemeTokens;
  palette: ThemePalette;
  setPalette(name: ThemePalette): Promise<void>;
  typography: Typography;
  setTypography(typography: Typography, signal?: AbortSignal): Promise<void>;
  preference: ThemePreference;
  /** The resolved scheme. */
  colorScheme: SchemeName;
  /** The three appearance preferences have been read. */
  ready: boolean;
  /** The registered font is the chosen one. */
  fontsLoaded: boolean;
  fontError: Error | null;
  setPreference(preference: ThemePreference): Promise<void>;
}

/** The theme context; empty outside `ThemeProvider`. */
export const ThemeContext = createContext<ThemeContextValue | null>(null);

/** The resolved document typography every text reads (no families until a font is registered). */
export const UIFontContext = createContext<DocumentTypography>(resolveDocumentTypography(DEFAULT_TYPOGRAPHY, false));

/** The colour text inputs use for caret and selection: the scheme's primary. */
export const InputColorContext = createContext<string>('#3b82f6');

/** The theme of the nearest `ThemeProvider`. */
export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used inside ThemeProvider');
  return value;
}

/** The theme when there is a provider, else nothing (for components that also stand alone). */
export function useOptionalTheme(): ThemeContextValue | null {
  return useContext(ThemeContext);
}
