import type { StringStore } from '@/storage/stringStore';
import { throwIfAborted } from './abort';

/** The reading fonts. */
export const typographyFonts = ['inter', 'noto', 'pretendard', 'scdream', 'suite', 'ridi'] as const;
/** The reading sizes. */
export const typographySizes = ['small', 'medium', 'large'] as const;
/** The line spacings. */
export const typographyLineSpacings = ['compact', 'normal', 'relaxed'] as const;
/** The body widths. */
export const typographyBodyWidths = ['narrow', 'normal', 'wide'] as const;

/** One reading font. */
export type TypographyFont = (typeof typographyFonts)[number];

/** The reading typography as stored under "appearance.typography". */
export interface Typography {
  font: TypographyFont;
  size: (typeof typographySizes)[number];
  lineSpacing: (typeof typographyLineSpacings)[number];
  bodyWidth: (typeof typographyBodyWidths)[number];
}

/** The typography used when nothing (valid) is stored. */
export const DEFAULT_TYPOGRAPHY: Typography = Object.freeze({ font: 'inter', size: 'medium', lineSpacing: 'normal', bodyWidth: 'normal' });

/** The storage key of the typography preference. */
export const TYPOGRAPHY_PREFERENCE_KEY = 'appearance.typography';

function pick<T extends string>(allowed: readonly T[], value: unknown, fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

/** The stored typography: each field kept only when allowed, else its default; text that is not JSON gives the default. */
export function parseTypographyPreference(value: string | null | undefined): Typography {
  if (value == null) return { ...DEFAULT_TYPOGRAPHY };
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    return { ...DEFAULT_TYPOGRAPHY };
  }
  const fields = typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
  return {
    font: pick(typographyFonts, fields.font, DEFAULT_TYPOGRAPHY.font),
    size: pick(typographySizes, fields.size, DEFAULT_TYPOGRAPHY.size),
    lineSpacing: pick(typographyLineSpacings, fields.lineSpacing, DEFAULT_TYPOGRAPHY.lineSpacing),
    bodyWidth: pick(typographyBodyWidths, fields.bodyWidth, DEFAULT_TYPOGRAPHY.bodyWidth),
  };
}

/** The typography as text and layout use it; the families are absent until the font is registered. */
export interface DocumentTypography {
  fontFamily?: string;
  headingFontFamily?: string;
  fontSize: number;
  lineHeight: number;
  maxWidth: number;
}

/** Body and heading family aliases of each reading font. */
export const typographyFamilies: Record<TypographyFont, { body: string; heading: string }> = {
  inter: { body: 'Inter_400Regular', heading: 'Inter_700Bold' },
  noto: { body: 'NotoSansKR_400Regular', heading: 'NotoSansKR_400Regular' },
  pretendard: { body: 'Pretendard_Regular', heading: 'Pretendard_Bold' },
  scdream: { body: 'SCDream_Regular', heading: 'SCDream_Bold' },
  suite: { body: 'SUITE_Regular', heading: 'SUITE_Bold' },
  ridi: { body: 'RIDIBatang', heading: 'RIDIBatang' },
};

const fontSizes = { small: 12, medium: 14, large: 18 } as const;
const leading = { compact: 8, normal: 14, relaxed: 20 } as const;
const widths = { narrow: 560, normal: 720, wide: 880 } as const;

/** The document typography of a choice; `loaded` says whether its font is registered. */
export function resolveDocumentTypography(typography: Typography, loaded: boolean): DocumentTypography {
  const fontSize = fontSizes[typography.size];
  const resolved: DocumentTypography = {
    fontSize,
    lineHeight: fontSize + leading[typography.lineSpacing],
    maxWidth: widths[typography.bodyWidth],
  };
  if (loaded) {
    resolved.fontFamily = typographyFamilies[typography.font].body;
    resolved.headingFontFamily = typographyFamilies[typography.font].heading;
  }
  return resolved;
}

/** The rollback of a failed typography commit failed as well; the stored value may be the new one. */
export class TypographyRollbackError extends Error {
  constructor(cause: unknown) {
    super('TYPOGRAPHY_ROLLBACK_FAILED', { cause });
    this.name = 'TypographyRollbackError';
  }
}

/**
 * Makes the function that stores a typography choice. Commits run one after another; a commit whose
 * write fails, or whose signal fires after the write, puts the previous stored value back. Only a
 * commit that completes calls `onCommitted`.
 */
export function createTypographyCommit(
  storage: StringStore,
  onCommitted: (typography: Typography) => void,
): (typography: Typography, signal?: AbortSignal) => Promise<void> {
  let chain: Promise<unknown> = Promise.resolve();
  const run = async (typography: Typography, signal?: AbortSignal) => {
    throwIfAborted(signal);
    const previous = await storage.get(TYPOGRAPHY_PREFERENCE_KEY);
    throwIfAborted(signal);
    try {
      await storage.set(TYPOGRAPHY_PREFERENCE_KEY, JSON.stringify(typography));
      throwIfAborted(signal);
    } catch (error) {
      try {
        if (previous === null) await storage.remove(TYPOGRAPHY_PREFERENCE_KEY);
        else await storage.set(TYPOGRAPHY_PREFERENCE_KEY, previous);
      } catch (rollbackError) {
        throw new TypographyRollbackError(rollbackError);
      }
      throw error;
    }
    onCommitted(typography);
  };
  return (typography, signal) => {
    const next = chain.then(() => run(typography, signal));
    chain = next.catch(() => undefined);
    return next;
  };
}
