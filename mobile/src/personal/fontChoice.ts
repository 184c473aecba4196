import { isAbortError, type ThemeContextValue, TypographyRollbackError, type TypographyFont } from '@/theme';

/** Fonts fetched on first use. */
export const DOWNLOADABLE_FONTS: readonly TypographyFont[] = ['pretendard', 'scdream', 'suite', 'ridi'];

/**
 * Applies a font through the theme (which downloads it first when needed). The current font changes nothing;
 * a cancelled download ends quietly ("cancelled") unless the theme could not put the previous choice back,
 * which is an error the writer must see.
 */
export async function applyFontChoice(
  theme: Pick<ThemeContextValue, 'typography' | 'setTypography'>, font: TypographyFont, signal: AbortSignal,
): Promise<'applied' | 'cancelled' | 'unchanged'> {
  if (font === theme.typography.font) return 'unchanged';
  try {
    await theme.setTypography({ ...theme.typography, font }, signal);
    return 'applied';
  } catch (error) {
    if (error instanceof TypographyRollbackError) throw error;
    if (signal.aborted || isAbortError(error)) return 'cancelled';
    throw error;
  }
}
