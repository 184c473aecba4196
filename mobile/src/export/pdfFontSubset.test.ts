import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as fontkitModule from '@pdf-lib/fontkit';
import { deflateSync } from 'node:zlib';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { EMOJI_FONT_FILE } from '../../pdfFonts.mjs';
import { keepGlyphs } from './pdfFontSubset';

const fontkit = (fontkitModule as unknown as { default?: typeof fontkitModule }).default ?? fontkitModule;
const KOREAN = new Uint8Array(readFileSync(join(__dirname, '../../fonts/NanumGothic.ttf')));
const EMOJI = new Uint8Array(readFileSync(EMOJI_FONT_FILE));
const CFF = new Uint8Array(readFileSync(join(__dirname, '../../fonts/Inter-Regular.otf')));

const outline = (font: fontkitModule.Font, id: number) => font.getGlyph(id).path.toSVG();
// The characters a font maps, in order; the parser counts the segment table's closing 0xFFFF as one.
const charactersOf = (font: fontkitModule.Font) => font.characterSet.filter((code) => code !== 0xffff).sort((a, b) => a - b);

describe('keepGlyphs', () => {
  it.each([['a Korean font', KOREAN, '한글 café 漢字'], ['the emoji font', EMOJI, '🙂😀♥']])(
    '%s keeps the drawn glyphs under their numbers with their metrics and characters, and drops the rest', (_name, bytes, text) => {
      const whole = fontkit.create(bytes) as fontkitModule.Font;
      const drawn = whole.layout(text).glyphs.map((glyph) => glyph.id);
      const characters = new Map([...text].map((letter) => [letter.codePointAt(0) as number, whole.glyphForCodePoint(letter.codePointAt(0) as number).id]));
      const reduced = keepGlyphs(bytes, drawn, characters);
      // What the PDF carries, compressed: a few kilobytes of a font of megabytes.
      expect(deflateSync(reduced).length).toBeLessThan(8_000);
      const cut = fontkit.create(reduced) as fontkitModule.Font;
      expect(cut.numGlyphs).toBe(whole.numGlyphs);
      expect(cut.layout(text).glyphs.map((glyph) => glyph.id)).toEqual(drawn);
      expect(charactersOf(cut)).toEqual([...characters.keys()].sort((a, b) => a - b));
      for (const id of drawn) {
        expect(outline(cut, id)).toBe(outline(whole, id));
        expect(cut.getGlyph(id).advanceWidth).toBe(whole.getGlyph(id).advanceWidth);
      }
      const other = whole.layout('Z').glyphs[0].id;
      expect(outline(cut, other)).toBe('');
    }, 30_000);

  it('keeps any set of glyphs, and the glyphs composite ones are built from', () => {
    const whole = fontkit.create(KOREAN) as fontkitModule.Font;
    fc.assert(fc.property(fc.uniqueArray(fc.integer({ min: 0, max: whole.numGlyphs - 1 }), { maxLength: 40 }), (ids) => {
      const cut = fontkit.create(keepGlyphs(KOREAN, ids)) as fontkitModule.Font;
      for (const id of ids) expect(outline(cut, id)).toBe(outline(whole, id));
    }), { numRuns: 12 });
  }, 60_000);

  it.each([['of the first plane', (code: number) => code < 0xffff], ['of every plane', () => true]])('maps any set of characters %s to the glyphs given', (_what, plane) => {
    const whole = fontkit.create(EMOJI) as fontkitModule.Font;
    const all = whole.characterSet.filter(plane);
    fc.assert(fc.property(fc.uniqueArray(fc.integer({ min: 0, max: all.length - 1 }), { maxLength: 300 }), (picks) => {
      const characters = new Map(picks.map((pick) => [all[pick], whole.glyphForCodePoint(all[pick]).id]));
      const cut = fontkit.create(keepGlyphs(EMOJI, characters.values(), characters)) as fontkitModule.Font;
      expect(charactersOf(cut)).toEqual([...characters.keys()].sort((a, b) => a - b));
      for (const [character, glyph] of characters) expect(cut.glyphForCodePoint(character).id).toBe(glyph);
    }), { numRuns: 20 });
  }, 60_000);

  it('leaves a font with CFF outlines as it is', () => {
    expect(keepGlyphs(CFF, [1, 2, 3])).toBe(CFF);
  });
});
