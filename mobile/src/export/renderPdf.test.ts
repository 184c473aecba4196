import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, PDFRef } from 'pdf-lib';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { EMOJI_FONT_FILE, FALLBACK_FONT_FILE } from '../../pdfFonts.mjs';
import { breakOpportunities, type PdfTypography, pdfTypography } from './pdfTypography';
import { toUnicodeCMap } from './pdfUnicodeMappings';
import { renderPdf } from './renderPdf';

// The real files: the PDF text font of the reading fonts and the outline emoji font the build serves.
const TEXT_FONT = new Uint8Array(readFileSync(join(__dirname, '../../fonts/NanumGothic.ttf')));
const EMOJI_FONT = new Uint8Array(readFileSync(EMOJI_FONT_FILE));
const FALLBACK_FONT = new Uint8Array(readFileSync(FALLBACK_FONT_FILE));
const EXTRA = { emoji: async () => EMOJI_FONT, fallback: async () => FALLBACK_FONT };

// What a reader copying from the PDF gets: poppler's text extraction in drawing order, page by page.
function extractText(bytes: Uint8Array): string[] {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-pdf-'));
  writeFileSync(join(dir, 'out.pdf'), bytes);
  return execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', join(dir, 'out.pdf'), '-'], { encoding: 'utf8' }).split('\f').slice(0, -1);
}

const lines = (count: number, word: string) => Array.from({ length: count }, (_, index) => `${word} ${index + 1}`).join('\n\n');

// Body lines per page: (841.89 - 54 - 28 - 8 - 78) / 17 + 1 = 40 lines under a one-line title.
describe('renderPdf', () => {
  it('starts every document on a new page and numbers the pages n / total', async () => {
    const pdf = await renderPdf([
      { title: '첫 번째 장', body: lines(15, 'alpha') },
      { title: 'Second chapter', body: 'one short line' },
      { title: 'Third', body: lines(10, 'gamma') },
    ], TEXT_FONT, EXTRA);
    const pages = extractText(pdf);
    expect(pages).toHaveLength(3);
    expect(pages[0]).toContain('첫 번째 장');
    expect(pages[0]).toContain('alpha 15');
    expect(pages[1]).toContain('Second chapter');
    expect(pages[1]).not.toContain('alpha');
    expect(pages[2]).toContain('Third');
    pages.forEach((page, index) => expect(page).toContain(`${index + 1} / 3`));
  }, 60_000);

  it('moves the next body line to a new page once the line position is below 78', async () => {
    // Blank lines in Markdown separate paragraphs, which the plain text keeps as empty lines.
    const body = Array.from({ length: 41 }, (_, index) => `line ${index + 1}`).join('\n');
    const pages = extractText(await renderPdf([{ title: 'Full', body }], TEXT_FONT));
    expect(pages).toHaveLength(2);
    expect(pages[0]).toContain('line 40');
    expect(pages[0]).not.toContain('line 41');
    expect(pages[1]).toContain('line 41');
    expect(pages[1]).toContain('2 / 2');
  }, 60_000);

  it('copies back as written, emoji and Korean included, with a ToUnicode map on each font used', async () => {
    const pdf = await renderPdf([{ title: 'Smile 🙂', body: '한글 ♥ café 😀 end' }], TEXT_FONT, EXTRA);
    const [page] = extractText(pdf);
    expect(page).toContain('Smile 🙂');
    expect(page).toContain('한글 ♥ café 😀 end');

    const document = await PDFDocument.load(pdf);
    const fonts = document.getPages()[0].node.Resources()?.lookup(PDFName.of('Font'), PDFDict);
    // Each drawing names the font anew in the page's resources; the fonts are the distinct references.
    const refs = [...new Set(fonts?.values() ?? [])];
    const maps = refs.map((ref) => {
      const font = document.context.lookup(ref as PDFRef, PDFDict);
      const stream = document.context.lookup(font.get(PDFName.of('ToUnicode')) as PDFRef) as PDFRawStream;
      return inflateSync(stream.contents).toString('latin1');
    });
    expect(maps).toHaveLength(2);
    for (const map of maps) {
      expect(map.startsWith('/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n')).toBe(true);
      expect(map).toContain('/CMapName /Tavrin-Identity-UCS def');
      expect(map.endsWith('endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend')).toBe(true);
    }
    // The emoji font maps its smiles to their UTF-16 surrogate pairs.
    expect(maps.some((map) => / <D83DDE42>\n/.test(map) && / <D83DDE00>\n/.test(map))).toBe(true);
  }, 60_000);

  it('breaks body lines between words, Korean at its spaces, and keeps every word of the text whole', async () => {
    const english = 'The climbers climbed the ridge before the weather turned, roped together and silent, '.repeat(6).trim();
    const korean = '등반가들은 날씨가 바뀌기 전에 능선을 올랐고 서로 밧줄로 묶인 채 말없이 걸었다 '.repeat(6).trim();
    const [page] = extractText(await renderPdf([{ title: 'Ridge', body: `${english}\n\n${korean}` }], TEXT_FONT));
    const bodyLines = page.split('\n').filter((line) => line.length > 40);
    expect(bodyLines.length).toBeGreaterThan(4);
    const words = new Set(`${english} ${korean}`.split(' '));
    for (const line of bodyLines) for (const word of line.trim().split(' ')) expect(words).toContain(word);
  }, 60_000);

  it('embeds only the glyphs it draws, and sets headings and strong emphasis bold and emphasis italic', async () => {
    const pdf = await renderPdf([{ title: '바다', body: '# 항구\n\n배가 **늦었다** 그리고 *조용했다*' }], TEXT_FONT);
    // The whole Korean font is 4.7 MB; its outlines of the few glyphs drawn are a few kilobytes.
    expect(pdf.length).toBeLessThan(20_000);
    const [page] = extractText(pdf);
    expect(page).toContain('바다');
    expect(page).toContain('항구');
    expect(page).toContain('배가 늦었다 그리고 조용했다');
    const document = await PDFDocument.load(pdf);
    const contents = document.getPages()[0].node.Contents();
    const refs = contents instanceof PDFArray ? contents.asArray() : [contents];
    const text = refs.map((ref) => document.context.lookup(ref as PDFRef) ?? ref)
      .map((stream) => (stream instanceof PDFRawStream ? inflateSync(stream.contents).toString('latin1') : '')).join('\n');
    // Bold: the outline stroked as well (render mode 2), for the title, the heading and the strong words.
    expect(text.match(/\b2 Tr\b/g)?.length).toBe(3);
    // Italic: one slanted text matrix (tan 12° ≈ 0.21).
    expect(text.match(/1 0 0\.2\d+ 1 [\d.]+ [\d.]+ Tm/g)?.length).toBe(1);
  }, 60_000);

  it('draws the Han the Korean text font lacks with the fall-back font, which it fetches only then', async () => {
    let fetched = 0;
    const fallback = async () => {
      fetched += 1;
      return FALLBACK_FONT;
    };
    const japanese = '句読点の前では改行しません。';
    const [page] = extractText(await renderPdf([{ title: '読書', body: japanese }], TEXT_FONT, { ...EXTRA, fallback }));
    expect(page).toContain('読書');
    expect(page).toContain(japanese);
    expect(fetched).toBe(1);
    await renderPdf([{ title: '한글 제목', body: 'café 🙂 漢字' }], TEXT_FONT, { ...EXTRA, fallback });
    expect(fetched).toBe(1);
  }, 60_000);

  // What poppler lists of the fonts a page draws with: name, whether embedded and whether a subset.
  const fontsOf = (pdf: Uint8Array) => {
    const dir = mkdtempSync(join(tmpdir(), 'tavrin-pdf-'));
    writeFileSync(join(dir, 'out.pdf'), pdf);
    return execFileSync('pdffonts', [join(dir, 'out.pdf')], { encoding: 'utf8' }).split('\n').slice(2).filter((line) => line.trim() !== '')
      .map((line) => { const [name, ...rest] = line.trim().split(/\s+/); return { name, embedded: rest.at(-5), subset: rest.at(-4) }; });
  };

  it.each([
    ['Korean only: the text font alone', '바다의 노래', '등대지기는 불을 켰다. The keeper lit the lamp.', ['NanumGothic'], 0],
    ['emoji: the emoji font beside it', 'Smile 🙂', '한글 ♥ end', ['NanumGothic', 'Symbola'], 1],
    ['Han and Kana: the fall-back font beside it', '読書', '句読点の前では改行しません。', ['NanumGothic', 'DroidSansFallback'], 1],
    ['all three', '読書 🙂', '한글 漢字 かな', ['NanumGothic', 'Symbola', 'DroidSansFallback'], 2],
  ])('%s, fetched only then, each embedded as a subset of a few glyphs', async (_what, title, body, faces, fetches) => {
    let fetched = 0;
    const count = (bytes: Uint8Array) => async () => {
      fetched += 1;
      return bytes;
    };
    const pdf = await renderPdf([{ title, body }], TEXT_FONT, { emoji: count(EMOJI_FONT), fallback: count(FALLBACK_FONT) });
    expect(fetched).toBe(fetches);
    expect(extractText(pdf)[0]).toContain(body);
    const fonts = fontsOf(pdf);
    expect(fonts.map(({ name }) => name.replace(/^[A-Z]{6}\+/, '')).sort()).toEqual([...faces].sort());
    for (const font of fonts) expect(font).toEqual({ name: expect.stringMatching(/^[A-Z]{6}\+/), embedded: 'yes', subset: 'yes' });
    // The three whole files are 12 MB; what a page of a few letters draws of them, its widths and its text,
    // is a few kilobytes each.
    expect(pdf.length).toBeLessThan(12_000 * faces.length);
  }, 60_000);

  it('wraps a title that does not fit between characters, at the text width', async () => {
    const title = 'W'.repeat(60);
    const [page] = extractText(await renderPdf([{ title, body: '' }], TEXT_FONT));
    const titleLines = page.split('\n').filter((line) => /^W+$/.test(line));
    expect(titleLines.length).toBeGreaterThan(1);
    expect(titleLines.join('')).toBe(title);
  }, 60_000);

  it('refuses a font collection', async () => {
    const header = new Uint8Array([0x74, 0x74, 0x63, 0x66, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16]);
    const collection = new Uint8Array([...header, ...TEXT_FONT.subarray(0, 4096)]);
    await expect(renderPdf([{ title: 'x', body: '' }], collection)).rejects.toThrow('PDF fonts must be single font files');
  });
});

describe('pdfTypography', () => {
  it('draws with the emoji font only the emoji the text font lacks', async () => {
    const document = await PDFDocument.create();
    const fontkit = (await import('@pdf-lib/fontkit')) as unknown as { default?: typeof import('@pdf-lib/fontkit') } & typeof import('@pdf-lib/fontkit');
    const kit = fontkit.default ?? fontkit;
    document.registerFontkit(kit);
    const text = { pdf: await document.embedFont(TEXT_FONT, { subset: false }), layout: kit.create(TEXT_FONT) };
    const emoji = { pdf: await document.embedFont(EMOJI_FONT, { subset: false }), layout: kit.create(EMOJI_FONT) };
    const typography = pdfTypography(text, emoji);
    const runs = typography.runs('a♥b🙂🇰🇷1\u20E3©');
    expect(runs.map((run) => [run.font === emoji ? 'emoji' : 'text', run.text])).toEqual([
      ['text', 'a♥b'], ['emoji', '🙂🇰🇷1\u20E3'], ['text', '©'],
    ]);
    // Without an emoji font everything stays in the text font.
    expect(pdfTypography(text).runs('a🙂').map((run) => run.text)).toEqual(['a🙂']);
    // Every source line gives at least one line; an empty line stays empty.
    expect(typography.wrap('a\n\nb', 11, 100)).toEqual(['a', '', 'b']);
    // A grapheme is never split: a flag stays whole even where the width allows one letter only.
    expect(typography.wrap('🇰🇷🇰🇷', 11, 1)).toEqual(['🇰🇷', '🇰🇷']);
  });
});

describe('line breaking', () => {
  let typography: PdfTypography | undefined;
  const typographyOf = async () => {
    if (typography !== undefined) return typography;
    const document = await PDFDocument.create();
    const fontkit = (await import('@pdf-lib/fontkit')) as unknown as { default?: typeof import('@pdf-lib/fontkit') } & typeof import('@pdf-lib/fontkit');
    const kit = fontkit.default ?? fontkit;
    document.registerFontkit(kit);
    typography = pdfTypography({ pdf: await document.embedFont(TEXT_FONT, { subset: true }), layout: kit.create(TEXT_FONT) });
    return typography;
  };

  it.each([
    ['between words', 'the ridge climbed', ['the ', 'ridge ', 'climbed']],
    ['after a hyphen inside a word', 'well-known', ['well-', 'known']],
    ['not after a leading hyphen', '-5 degrees', ['-5 ', 'degrees']],
    ['Korean at its spaces only', '능선을 올랐다', ['능선을 ', '올랐다']],
    ['Japanese between letters, never before closing punctuation', '山です。「海」', ['山', 'で', 'す。', '「海」']],
    ['Chinese between letters', '我们走了', ['我', '们', '走', '了']],
  ])('%s', (_what, line, pieces) => {
    const at = [0, ...breakOpportunities(line), line.length];
    expect(at.slice(1).map((end, index) => line.slice(at[index], end))).toEqual(pieces);
  });

  it.each([
    ['a long sentence at its spaces', 'The climbers climbed the ridge', 60, ['The', 'climbers', 'climbed the', 'ridge']],
    ['a word longer than the line between its graphemes', 'Wwwwwwwwwwwwwwwwww end', 40, ['Wwww', 'wwww', 'wwww', 'wwww', 'ww', 'end']],
    ['Korean by words', '서로 밧줄로 묶인 채', 50, ['서로', '밧줄로', '묶인 채']],
    ['white space at the break left out, an empty line kept', 'one   two\n\nthree', 30, ['one', 'two', '', 'three']],
  ])('wraps %s', async (_what, text, width, lines) => {
    expect((await typographyOf()).wrap(text, 11, width)).toEqual(lines);
  });

  it('rejoins to the source line, every line fits unless one grapheme is wider, and no word is cut that fits a line', async () => {
    const wrapper = await typographyOf();
    const word = fc.constantFrom('a', 'ridge', 'climbed', 'Wwwwwwwwwwwwwwwwwwwwww', '능선을', '밧줄로', '山', 'です。', 'well-known', '🙂');
    const gap = fc.constantFrom(' ', '  ');
    fc.assert(fc.property(fc.array(fc.tuple(word, gap), { minLength: 1, maxLength: 30 }), fc.integer({ min: 20, max: 300 }), (parts, width) => {
      const line = parts.map(([w, g]) => w + g).join('').trimEnd();
      const ranges = wrapper.lineRanges(line, 11, width);
      // Between two lines only white space is left out.
      let at = 0;
      for (const { start, end } of ranges) {
        expect(line.slice(at, start).trim()).toBe('');
        at = end;
      }
      expect(line.slice(at).trim()).toBe('');
      const breaks = [0, ...breakOpportunities(line), line.length];
      ranges.forEach(({ start, end }, index) => {
        const text = line.slice(start, end);
        expect(wrapper.widthOf(text, 11) <= width + 1e-6 || [...new Intl.Segmenter().segment(text)].length === 1).toBe(true);
        // A line that ends where no break is allowed cuts a word wider than the whole line.
        const next = ranges[index + 1];
        if (next !== undefined && !breaks.includes(next.start)) {
          const wordStart = Math.max(...breaks.filter((offset) => offset <= next.start));
          const wordEnd = Math.min(...breaks.filter((offset) => offset > next.start));
          expect(wrapper.widthOf(line.slice(wordStart, wordEnd).trim(), 11)).toBeGreaterThan(width);
        }
      });
    }), { numRuns: 200 });
  });
});

describe('toUnicodeCMap', () => {
  it('writes the entries in groups of at most 100', () => {
    const entries = new Map(Array.from({ length: 101 }, (_, index) => [index.toString(16).padStart(4, '0'), '0041'] as [string, string]));
    const lines = toUnicodeCMap(entries).split('\n');
    expect(lines.filter((line) => line.endsWith('beginbfchar'))).toEqual(['100 beginbfchar', '1 beginbfchar']);
    expect(lines.filter((line) => line === 'endbfchar')).toHaveLength(2);
    expect(lines).toContain('<0064> <0041>');
  });
});
