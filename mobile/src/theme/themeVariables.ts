import { theme as baseTheme, type SchemeName, type ThemeTokens } from './colors';

/** The custom property of a token: "--color-" and the name with each capital as "-" and its lower case. */
export function colorVariableName(token: string): string {
  return `--color-${token.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`)}`;
}

/** Every token of `scheme` in `tokens` as a CSS custom property with the token's colour. */
export function themeVariables(scheme: SchemeName, tokens: ThemeTokens = baseTheme): Record<string, string> {
  return Object.fromEntries(Object.entries(tokens[scheme]).map(([name, color]) => [colorVariableName(name), color]));
}
