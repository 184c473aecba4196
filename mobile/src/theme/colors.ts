/** A colour scheme: each token name to a colour written "#RRGGBB". */
export type ColorScheme = Readonly<Record<ColorToken, string>>;

/** The two schemes of one palette. */
export interface ThemeTokens {
  readonly light: ColorScheme;
  readonly dark: ColorScheme;
}

/** "light" or "dark". */
export type SchemeName = 'light' | 'dark';

const base = {
  primary: ['#161616', '#DEDEDE'],
  onPrimary: ['#FAFAFA', '#070707'],
  primaryContainer: ['#E6E6E6', '#292929'],
  onPrimaryContainer: ['#161616', '#F5F5F5'],
  secondary: ['#7A7A7A', '#7A7A7A'],
  onSecondary: ['#020202', '#020202'],
  secondaryContainer: ['#EDEDED', '#262626'],
  onSecondaryContainer: ['#383838', '#DEDEDE'],
  tertiary: ['#717171', '#B7B7B7'],
  onTertiary: ['#FAFAFA', '#070707'],
  tertiaryContainer: ['#EEEEEE', '#222222'],
  onTertiaryContainer: ['#222222', '#DEDEDE'],
  error: ['#A6383C', '#FFB3B1'],
  onError: ['#FFFFFF', '#660513'],
  errorContainer: ['#FFDAD8', '#862027'],
  onErrorContainer: ['#410007', '#FFDAD8'],
  background: ['#FAFAFA', '#070707'],
  onBackground: ['#020202', '#F5F5F5'],
  surface: ['#FAFAFA', '#070707'],
  onSurface: ['#020202', '#F5F5F5'],
  surfaceVariant: ['#F2F2F2', '#141414'],
  onSurfaceVariant: ['#525252', '#919191'],
  outline: ['#868686', '#808080'],
  outlineVariant: ['#E9E9E9', '#141414'],
  shadow: ['#000000', '#000000'],
  scrim: ['#000000', '#000000'],
  inverseSurface: ['#1F1F1F', '#F2F2F2'],
  inverseOnSurface: ['#F8F8F8', '#1F1F1F'],
  inversePrimary: ['#DEDEDE', '#161616'],
  surfaceContainerLow: ['#F2F2F2', '#0D0D0D'],
  surfaceContainer: ['#F2F2F2', '#141414'],
  surfaceContainerHigh: ['#E9E9E9', '#1D1D1D'],
  sidePanel: ['#F2F2F2', '#0D0D0D'],
  activityGrass1: ['#DDF4DF', '#163A23'],
  activityGrass2: ['#A8DAB0', '#245B34'],
  activityGrass3: ['#57AB68', '#2F7D46'],
  activityGrass4: ['#237A3B', '#46A758'],
  activityTodayBorder: ['#315B3A', '#6F9276'],
  onActivityGrassStrong: ['#FFFFFF', '#FFFFFF'],
  surfaceTint: ['#161616', '#DEDEDE'],
} as const;

/** The name of one colour token. */
export type ColorToken = keyof typeof base;

/** Every colour token name, in table order. */
export const colorTokens = Object.keys(base) as ColorToken[];

const schemeOf = (index: 0 | 1): ColorScheme =>
  Object.fromEntries(colorTokens.map((name) => [name, base[name][index]])) as ColorScheme;

/** The base (mono) colour tokens: the light and the dark scheme. */
export const theme: ThemeTokens = { light: schemeOf(0), dark: schemeOf(1) };

/** Font aliases of the interface. */
export const themeFonts = { body: 'Inter_400Regular', heading: 'Inter_700Bold' } as const;
/** Spacing steps in px. */
export const themeSpacing = { xs: 4, sm: 8, md: 16, lg: 24, xl: 32 } as const;
/** Corner radii in px. */
export const themeRadius = { sm: 6, md: 10, lg: 16, full: 9999 } as const;

/** `color` ("#RRGGBB") with a two-digit hex alpha appended, e.g. withAlpha("#000000", 0x80). */
export function withAlpha(color: string, alpha: number): string {
  return `${color}${Math.max(0, Math.min(255, Math.round(alpha))).toString(16).padStart(2, '0').toUpperCase()}`;
}
