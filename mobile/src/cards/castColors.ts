import { CAST_ROLES, type CastColor } from '@/formats';
import type { ColorScheme } from '@/theme/colors';

const COLOR_TOKENS: Record<CastColor, keyof ColorScheme> = {
  ink: 'onSurface',
  brand: 'primary',
  accent: 'tertiary',
  secondary: 'secondary',
  deepBrand: 'onPrimaryContainer',
  deepAccent: 'onTertiaryContainer',
};

const ROLE_TOKENS: readonly (keyof ColorScheme)[] = ['primary', 'tertiary', 'secondary', 'error', 'onPrimaryContainer', 'outline'];

/** The theme colour of a relation line's colour role. */
export function castColor(color: CastColor, scheme: ColorScheme): string {
  return scheme[COLOR_TOKENS[color]];
}

/** The dot colour of a role: one per usual role, outline for any other value. */
export function roleColor(role: string, scheme: ColorScheme): string {
  const index = (CAST_ROLES as readonly string[]).indexOf(role.trim());
  return scheme[index < 0 ? 'outline' : ROLE_TOKENS[index]];
}
