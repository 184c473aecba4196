import { theme, type ColorScheme, type SchemeName } from '@/theme/colors';
import { useOptionalTheme } from '@/theme/ThemeContext';

/** The current scheme's colours, or the base light scheme outside a theme provider. */
export function useThemeColors(): ColorScheme {
  const current = useOptionalTheme();
  return current ? current.tokens[current.colorScheme] : theme.light;
}

/** The current scheme name ("light" outside a theme provider). */
export function useSchemeName(): SchemeName {
  return useOptionalTheme()?.colorScheme ?? 'light';
}
