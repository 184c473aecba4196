import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { fallbackFonts, fontStack, optionalFontStack } from './fontStacks';

const css = readFileSync(join(__dirname, 'theme.css'), 'utf8');
// Every declaration's value, by property.
const declarations = (property: string) => [...css.matchAll(new RegExp(`(?:^|[;{\\s])${property}:\\s*([^;}]+)`, 'gm'))].map((match) => match[1].trim());

describe('font stacks', () => {
  it.each([
    ['Inter_400Regular', '"Inter_400Regular", var(--font-fallback)'],
    ['RIDIBatang', '"RIDIBatang", var(--font-fallback-serif)'],
  ])('%s falls back on the faces of every script', (alias, stack) => {
    expect(fontStack(alias)).toBe(stack);
    expect(optionalFontStack(alias)).toBe(stack);
  });

  it('leaves an absent family to the inherited stack', () => {
    expect(optionalFontStack(undefined)).toBeUndefined();
    expect(optionalFontStack('')).toBeUndefined();
    expect(fallbackFonts('mono')).toBe('var(--font-fallback-mono)');
  });

  it('ends every family of the stylesheet but the carried face in the fall-backs', () => {
    const families = declarations('font-family').filter((value) => value !== 'TavrinHangul');
    expect(families.length).toBeGreaterThan(10);
    for (const family of families) expect(family).toMatch(/var\(--font-fallback(-serif|-mono)?\)$/);
  });

  it('puts the interface language\'s own forms of Han first, and the carried Hangul face after the desktop\'s', () => {
    const firstScript = (selector: string) => new RegExp(`${selector.replace(/[()]/g, '\\$&')} \\{[^}]*?--font-scripts: "([^"]+)"`).exec(css)?.[1];
    expect(firstScript(':root')).toBe('Noto Sans CJK KR');
    expect(firstScript(':root:lang(ja)')).toBe('Noto Sans CJK JP');
    expect(firstScript(':root:lang(zh-Hans)')).toBe('Noto Sans CJK SC');
    expect(firstScript(':root:lang(zh-Hant)')).toBe('Noto Sans CJK TC');
    for (const stack of declarations('--font-fallback(?:-serif|-mono)?')) expect(stack).toMatch(/^.*var\(--font-scripts(-serif)?\).*TavrinHangul/);
  });

  it('carries a Hangul face for Hangul only', () => {
    const face = /@font-face \{[^}]*font-family: TavrinHangul;[^}]*\}/.exec(css)?.[0] ?? '';
    expect(face).toContain("url('../../fonts/NanumSquareRoundR.ttf')");
    const ranges = /unicode-range: ([^;]+);/.exec(face)?.[1].split(/,\s*/) ?? [];
    expect(ranges).toContain('U+AC00-D7A3');
    // Nothing below the Hangul Jamo block: Latin, digits and punctuation keep their own face.
    for (const range of ranges) expect(parseInt(range.slice(2), 16)).toBeGreaterThanOrEqual(0x1100);
  });
});
