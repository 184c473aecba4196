import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { PDFDict, PDFDocument, PDFName, PDFRawStream, PDFRef } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { EMOJI_FONT_FILE } from '../../emojiFont.mjs';
import { pdfTypography } from './pdfTypography';
import { toUnicodeCMap } from './pdfUnicodeMappings';
import { renderPdf } from './renderPdf';

// The real files: the PDF text font of the reading fonts and the outline emoji font the build serves.
const TEXT_FONT = new Uint8Array(readFileSync(join(__dirname, '../../fonts/NanumGothic.ttf')));
const EMOJI_FONT = new Uint8Array(readFileSync(EMOJI_FONT_FILE));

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
    ], TEXT_FONT, EMOJI_FONT);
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
    const pdf = await renderPdf([{ title: 'Smile 🙂', body: '한글 ♥ café 😀 end' }], TEXT_FONT, EMOJI_FONT);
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

describe('toUnicodeCMap', () => {
  it('writes the entries in groups of at most 100', () => {
    const entries = new Map(Array.from({ length: 101 }, (_, index) => [index.toString(16).padStart(4, '0'), '0041'] as [string, string]));
    const lines = toUnicodeCMap(entries).split('\n');
    expect(lines.filter((line) => line.endsWith('beginbfchar'))).toEqual(['100 beginbfchar', '1 beginbfchar']);
    expect(lines.filter((line) => line === 'endbfchar')).toHaveLength(2);
    expect(lines).toContain('<0064> <0041>');
  });
});
