import { schedulerTags } from '@/formats';

/** The theme colours a tag's look is mixed from. */
export interface TagThemeColors {
  primary: string;
  onPrimary: string;
  surface: string;
  onSurface: string;
  surfaceContainerHigh: string;
  onSurfaceVariant: string;
}

/** Background, text and progress-bar colour of a tag. */
export interface TagColors {
  background: string;
  text: string;
  bar: string;
}

const channels = (hex: string) => [1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16));
const hex = (values: number[]) => `#${values.map((value) => Math.round(value).toString(16).padStart(2, '0')).join('')}`;

/** `top` laid over `base` at `amount` (0 to 1), per RGB channel, rounded. */
export function mixColor(base: string, top: string, amount: number): string {
  const [a, b] = [channels(base), channels(top)];
  return hex(a.map((value, index) => value + (b[index] - value) * amount));
}

const DARK_MIX = [0.28, 0.42, 0.6, 1];
const LIGHT_MIX = [0.15, 0.3, 0.55, 1];
const BAR_MIX = [0.85, 0.7, 0.55, 1];

/** The colours of each known tag from the theme, and of any other tag. */
export function schedulerTagColors(theme: TagThemeColors, tag: string | undefined): TagColors {
  const index = tag === undefined ? -1 : (schedulerTags as readonly string[]).indexOf(tag);
  if (index < 0) return { background: theme.surfaceContainerHigh, text: theme.onSurfaceVariant, bar: theme.onSurfaceVariant };
  const dark = channels(theme.surface)[0] < 128;
  return {
    background: mixColor(theme.surface, theme.primary, (dark ? DARK_MIX : LIGHT_MIX)[index]),
    text: index >= 2 ? theme.onPrimary : theme.onSurface,
    bar: mixColor(theme.onSurface, theme.primary, BAR_MIX[index]),
  };
}
