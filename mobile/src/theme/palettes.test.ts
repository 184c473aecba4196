import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { theme } from './colors';
import { mixColor, paletteTheme, parseThemePalette } from './palettes';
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
