/** A named highlight colour: its value in documents (light) and its display value in a dark theme. */
export interface HighlightColor {
  readonly name: string;
  readonly light: string;
  readonly dark: string;
}

/** The named highlight colours, in menu order. */
export const highlightColors: readonly HighlightColor[] = [
  { name: 'yellow', light: '#FFF0A6', dark: '#665522' },
  { name: 'green', light: '#C8EAC1', dark: '#305C35' },
  { name: 'blue', light: '#C8E3FF', dark: '#294D70' },
  { name: 'pink', light: '#FFD2E3', dark: '#703B55' },
  { name: 'purple', light: '#E3D4FF', dark: '#554076' },
];

const hexColor = /^#[0-9a-f]{6}$/i;

/** The named colour whose light value equals `color` (ignoring case), if any. */
export function namedHighlight(color: string): HighlightColor | undefined {
  const upper = color.toUpperCase();
  return highlightColors.find((entry) => entry.light === upper);
}

/** The colour a highlight shows: a hexadecimal value unchanged, a name its light or dark value, else yellow's. */
export function highlightBackground(value: string, dark: boolean): string {
  if (hexColor.test(value)) return value;
  const named = highlightColors.find((entry) => entry.name === value) ?? highlightColors[0];
  return dark ? named.dark : named.light;
}
