import type { Glyph } from '@pdf-lib/fontkit';
import { type PDFDocument, PDFDict, PDFName, type PDFFont, PDFRef } from 'pdf-lib';

const hex4 = (value: number) => value.toString(16).padStart(4, '0');

// The glyph's code points as UTF-16 big-endian code units, upper-case hex.
function utf16Hex(codePoints: readonly number[]): string {
  const text = String.fromCodePoint(...codePoints);
  let units = '';
  for (let index = 0; index < text.length; index += 1) units += hex4(text.charCodeAt(index)).toUpperCase();
  return units;
}

const GROUP = 100;

/** The ToUnicode CMap of glyph-id (hex) to text (hex) entries. */
export function toUnicodeCMap(entries: ReadonlyMap<string, string>): string {
  const lines = [
    '/CIDInit /ProcSet findresource begin',
    '12 dict begin',
    'begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Tavrin-Identity-UCS def',
    '/CMapType 2 def',
    '1 begincodespacerange',
    '<0000> <FFFF>',
    'endcodespacerange',
  ];
  const all = [...entries];
  for (let start = 0; start < all.length; start += GROUP) {
    const group = all.slice(start, start + GROUP);
    lines.push(`${group.length} beginbfchar`);
    for (const [glyph, text] of group) lines.push(`<${glyph}> <${text}>`);
    lines.push('endbfchar');
  }
  lines.push('endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end');
  return lines.join('\n');
}

export interface PdfUnicodeMappings {
  /** Remembers what text each drawn glyph stands for; a later record of a glyph replaces the earlier. */
  record(font: PDFFont, glyphs: readonly Glyph[]): void;
  /** Embeds the fonts and gives each used font a ToUnicode map of what was recorded. */
  apply(document: PDFDocument): Promise<void>;
}

/**
 * ToUnicode maps from the glyphs as drawn, so copying or searching the PDF gives the document's text,
 * including graphemes the layout engine turned into one glyph.
 */
export function pdfUnicodeMappings(): PdfUnicodeMappings {
  const tables = new Map<PDFFont, Map<string, string>>();
  return {
    record(font, glyphs) {
      let table = tables.get(font);
      if (table === undefined) {
        table = new Map();
        tables.set(font, table);
      }
      for (const glyph of glyphs) {
        // A glyph that stands for no character (a mark the layout added) has nothing to map.
        if (glyph.codePoints.length === 0) continue;
        table.set(hex4(glyph.id), utf16Hex(glyph.codePoints));
      }
    },
    async apply(document) {
      await document.flush();
      for (const [font, table] of tables) {
        if (table.size === 0) continue;
        const stream = document.context.flateStream(toUnicodeCMap(table));
        const fontDict = document.context.lookup(font.ref, PDFDict);
        // pdf-lib's own map goes: nothing refers to it any more.
        const replaced = fontDict.get(PDFName.of('ToUnicode'));
        if (replaced instanceof PDFRef) document.context.delete(replaced);
        fontDict.set(PDFName.of('ToUnicode'), document.context.register(stream));
      }
    },
  };
}
