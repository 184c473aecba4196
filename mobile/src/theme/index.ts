export { colorTokens, theme, themeFonts, themeRadius, themeSpacing, withAlpha } from './colors';
export type { ColorScheme, ColorToken, SchemeName, ThemeTokens } from './colors';
export { isThemePalette, mixColor, paletteTheme, parseThemePalette, themePalettes } from './palettes';
export type { ThemePalette } from './palettes';
export { colorVariableName, themeVariables } from './themeVariables';
export { isThemePreference, parseThemePreference, resolveThemePreference, themePreferences } from './themePreference';
export type { ThemePreference } from './themePreference';
export {
  createTypographyCommit, DEFAULT_TYPOGRAPHY, parseTypographyPreference, resolveDocumentTypography, TypographyRollbackError,
  typographyFamilies, typographyFonts,
} from './typography';
export type { DocumentTypography, Typography, TypographyFont } from './typography';
export { abortReason, isAbortError, requestAbort, throwIfAborted } from './abort';
export { fontCatalog } from './fontCatalog';
export type { FontCatalogEntry } from './fontCatalog';
export { createRemoteFontLoader } from './remoteFontLoader';
export type { RemoteFontLoader, RemoteFontLoaderDeps } from './remoteFontLoader';
export { getPdfEmojiFontBytes, getPdfFallbackFontBytes, getRemoteFontBytes, isFontDownloaded, loadRemoteFont } from './fonts';
export { InputColorContext, ThemeContext, UIFontContext, useOptionalTheme, useTheme } from './ThemeContext';
export type { ThemeContextValue } from './ThemeContext';
export { ThemeProvider } from './ThemeProvider';
export { useSystemColorScheme } from './useSystemColorScheme';
export { fallbackFonts, fontStack, optionalFontStack } from './fontStacks';
export type { FallbackKind } from './fontStacks';
