/** Which generic family a stack ends in. */
export type FallbackKind = 'sans' | 'serif' | 'mono';

const FALLBACKS: Readonly<Record<FallbackKind, string>> = {
  sans: 'var(--font-fallback)',
  serif: 'var(--font-fallback-serif)',
  mono: 'var(--font-fallback-mono)',
};

// The reading fonts whose letters are serifed; their fall-backs are too.
const SERIF_ALIASES = new Set(['RIDIBatang']);

/**
 * The faces behind every named family (theme.css): the desktop's faces for Hangul, Kana, Han and emoji in
 * the interface language's order, the program's own Hangul face, then the generic family.
 */
export function fallbackFonts(kind: FallbackKind = 'sans'): string {
  return FALLBACKS[kind];
}

/**
 * A font-family value for a family alias: the alias first, the fall-backs behind it (serifed for a serifed
 * reading font unless `kind` says otherwise), for text drawn before its file registers and for the letters of
 * other scripts the file lacks.
 */
export function fontStack(alias: string, kind: FallbackKind = SERIF_ALIASES.has(alias) ? 'serif' : 'sans'): string {
  return `"${alias}", ${FALLBACKS[kind]}`;
}

/** `fontStack` of the alias, or nothing when there is none (the inherited stack stays). */
export function optionalFontStack(alias: string | undefined): string | undefined {
  return alias === undefined || alias === '' ? undefined : fontStack(alias);
}
