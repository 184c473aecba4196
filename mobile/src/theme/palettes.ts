import { theme, type ColorScheme, type SchemeName, type ThemeTokens } from './colors';

/** The palette names; "mono" is the base token set itself. */
export const themePalettes = ['mono', 'sepia', 'olive', 'rose', 'terracotta'] as const;
/** One palette name. */
export type ThemePalette = (typeof themePalettes)[number];

const surfaceKeys = [
  'background', 'surface', 'surfaceContainerLow', 'surfaceContainer', 'surfaceContainerHigh', 'onSurface',
  'onSurfaceVariant', 'outlineVariant', 'outline', 'onBackground', 'sidePanel', 'surfaceVariant', 'onPrimary',
] as const;
type SurfaceKey = (typeof surfaceKeys)[number];

/** One scheme of a derived palette: its primary, its accent and its surface colours. */
interface PaletteScheme extends Record<SurfaceKey, string> {
  primary: string;
  accent: string;
}

// Columns: primary, accent, then the surface keys in the order above.
const rows: Record<Exclude<ThemePalette, 'mono'>, Record<SchemeName, string>> = {
  sepia: {
    light: '#845000 #7E5500 #FAF7F2 #FDFAF6 #F2ECE3 #F2ECE3 #E9E0D3 #292218 #655B4C #E5DCCD #948572 #292218 #F2ECE3 #F2ECE3 #FAFAFA',
    dark: '#DDAE77 #D6B174 #100D09 #15110C #1C1710 #231D15 #2D251B #F4EADF #B8A997 #403529 #998772 #F4EADF #1C1710 #231D15 #070707',
  },
  olive: {
    light: '#2F6D34 #506815 #F5F8F2 #F9FCF6 #EAF0E4 #EAF0E4 #DFE8D7 #20291B #53624B #DCE5D4 #7D8E71 #20291B #EAF0E4 #EAF0E4 #FAFAFA',
    dark: '#93C794 #AAC282 #0D100A #12160E #191F14 #20281B #293222 #E9F1E2 #A8B69D #35432D #829477 #E9F1E2 #191F14 #20281B #070707',
  },
  rose: {
    light: '#8A4166 #914049 #FBF5F7 #FFF9FB #F3E8ED #F3E8ED #EBDCE3 #2E2028 #6A5260 #E8D8E0 #9B7F8E #2E2028 #F3E8ED #F3E8ED #FAFAFA',
    dark: '#E4A0BF #EBA0A5 #130C10 #191116 #21171D #2A1D25 #352630 #F6E7EE #C1A5B4 #49333F #A78798 #F6E7EE #21171D #2A1D25 #070707',
  },
  terracotta: {
    light: '#904529 #8C4A12 #FCF6F2 #FFFAF6 #F4E9E0 #F4E9E0 #ECDED3 #302219 #6B5749 #E8D9CD #9C8574 #302219 #F4E9E0 #F4E9E0 #FAFAFA',
    dark: '#EAA48C #E5A880 #140E0A #1B130E #241B14 #2D2119 #382B21 #F7EADF #C2AD9C #49372A #A58C77 #F7EADF #241B14 #2D2119 #070707',
  },
};

function paletteScheme(row: string): PaletteScheme {
  const [primary, accent, ...surfaces] = row.split(' ');
  return { primary, accent, ...Object.fromEntries(surfaceKeys.map((key, i) => [key, surfaces[i]])) } as PaletteScheme;
}

/** True when `value` names a palette. */
export function isThemePalette(value: unknown): value is ThemePalette {
  return typeof value === 'string' && (themePalettes as readonly string[]).includes(value);
}

/** The stored palette name, or "mono" for anything else. */
export function parseThemePalette(value: unknown): ThemePalette {
  return isThemePalette(value) ? value : 'mono';
}

/**
 * Mixes two "#RRGGBB" colours: each channel is round(a x w + b x (1 - w)) with halves rounded up,
 * written in upper-case hex.
 */
export function mixColor(a: string, b: string, weight: number): string {
  const channel = (color: string, i: number) => parseInt(color.slice(1 + 2 * i, 3 + 2 * i), 16);
  let out = '#';
  for (let i = 0; i < 3; i += 1) {
    // A small epsilon keeps exact halves from rounding down through binary fractions.
    const value = Math.floor(channel(a, i) * weight + channel(b, i) * (1 - weight) + 0.5 + 1e-9);
    out += Math.max(0, Math.min(255, value)).toString(16).padStart(2, '0');
  }
  return out.toUpperCase();
}

function deriveScheme(scheme: SchemeName, own: PaletteScheme, other: PaletteScheme): ColorScheme {
  const light = scheme === 'light';
  const surfaces = Object.fromEntries(surfaceKeys.map((key) => [key, own[key]]));
  return {
    ...theme[scheme],
    ...surfaces,
    inverseSurface: other.surface,
    inverseOnSurface: other.onSurface,
    primary: own.primary,
    surfaceTint: own.primary,
    inversePrimary: other.primary,
    primaryContainer: mixColor(own.primary, own.background, light ? 0.12 : 0.22),
    onPrimaryContainer: light ? own.primary : own.onSurface,
    tertiary: own.accent,
    tertiaryContainer: mixColor(own.accent, own.background, light ? 0.14 : 0.22),
    onTertiaryContainer: light ? own.accent : own.onSurface,
  };
}

const derived = new Map<ThemePalette, ThemeTokens>([['mono', theme]]);

/** The token set of a palette: the base schemes overridden by the palette's own colours. */
export function paletteTheme(name: ThemePalette): ThemeTokens {
  const cached = derived.get(name);
  if (cached) return cached;
  const palette = rows[name as Exclude<ThemePalette, 'mono'>];
  const light = paletteScheme(palette.light);
  const dark = paletteScheme(palette.dark);
  const tokens: ThemeTokens = { light: deriveScheme('light', light, dark), dark: deriveScheme('dark', dark, light) };
  derived.set(name, tokens);
  return tokens;
}
