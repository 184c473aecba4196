import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { theme } from './colors';
import { mixColor, paletteTheme, parseThemePalette, themePalettes } from './palettes';
import { themeVariables } from './themeVariables';
import { parseThemePreference, resolveThemePreference } from './themePreference';

describe('palette mixing and derivation', () => {
  it.each([
    ['sepia', 'light', 'primaryContainer', '#ECE3D5'],
    ['sepia', 'dark', 'primaryContainer', '#3D3021'],
    ['olive', 'light', 'tertiaryContainer', '#DEE4D3'],
    ['rose', 'light', 'inverseSurface', '#191116'],
    ['rose', 'light', 'inversePrimary', '#E4A0BF'],
    ['sepia', 'light', 'onPrimaryContainer', '#845000'],
    ['sepia', 'dark', 'onPrimaryContainer', '#F4EADF'],
    ['terracotta', 'dark', 'tertiary', '#E5A880'],
    ['terracotta', 'dark', 'surfaceTint', '#EAA48C'],
    ['olive', 'dark', 'sidePanel', '#191F14'],
  ] as const)('%s %s %s is %s', (palette, scheme, token, expected) => {
    expect(paletteTheme(palette)[scheme][token]).toBe(expected);
  });

  it('keeps the base error, activity and secondary colours, and mono is the base itself', () => {
    const sepia = paletteTheme('sepia');
    for (const token of ['error', 'onErrorContainer', 'activityGrass3', 'secondary', 'scrim'] as const) {
      expect(sepia.dark[token]).toBe(theme.dark[token]);
      expect(sepia.light[token]).toBe(theme.light[token]);
    }
    expect(paletteTheme('mono')).toBe(theme);
  });

  it('rounds exact halves up and writes upper-case hex', () => {
    expect(mixColor('#010101', '#000000', 0.5)).toBe('#010101');
    expect(mixColor('#ffffff', '#000000', 0.5)).toBe('#808080');
    expect(mixColor('#abcdef', '#000000', 1)).toBe('#ABCDEF');
  });
});

describe('appearance preferences', () => {
  it('reads unknown values as the defaults', () => {
    expect(parseThemePreference('sepia')).toBe('system');
    expect(parseThemePreference('dark')).toBe('dark');
    expect(parseThemePalette('dark')).toBe('mono');
    expect(parseThemePalette('rose')).toBe('rose');
    expect(resolveThemePreference('system', 'dark')).toBe('dark');
    expect(resolveThemePreference('light', 'dark')).toBe('light');
  });

  it('names the custom properties after the tokens', () => {
    const variables = themeVariables('dark', paletteTheme('sepia'));
    expect(variables['--color-surface-container-high']).toBe('#2D251B');
    expect(variables['--color-activity-grass1']).toBe('#163A23');
    expect(Object.keys(variables)).toHaveLength(Object.keys(theme.dark).length);
  });

  it('declares the base schemes in the stylesheet', () => {
    const css = readFileSync(new URL('./theme.css', import.meta.url), 'utf8').toLowerCase();
    for (const scheme of ['light', 'dark'] as const) {
      for (const [name, value] of Object.entries(themeVariables(scheme))) {
        expect(css).toContain(`${name}: ${value.toLowerCase()};`);
      }
    }
  });
});

// WCAG's contrast ratio of two "#RRGGBB" colours.
function contrast(a: string, b: string): number {
  const luminance = (color: string) => {
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(color.slice(at, at + 2), 16) / 255)
      .map((value) => (value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

describe('text contrast of every palette', () => {
  const surfaces = ['background', 'surface', 'surfaceContainerLow', 'surfaceContainer', 'surfaceContainerHigh', 'surfaceVariant', 'sidePanel',
    'primaryContainer', 'secondaryContainer'] as const;
  it.each(themePalettes.flatMap((palette) => (['light', 'dark'] as const).map((scheme) => [palette, scheme] as const)))(
    'in %s %s, text and secondary text read at 4.5:1 or more on every surface', (palette, scheme) => {
      const colors = paletteTheme(palette)[scheme];
      const low = surfaces.flatMap((surface) => (['onSurface', 'onSurfaceVariant'] as const)
        .map((text) => [`${text} on ${surface}`, contrast(colors[text], colors[surface])] as const)
        .filter(([, ratio]) => ratio < 4.5));
      expect(low).toEqual([]);
    });
});
