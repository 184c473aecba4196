import type { PDFFont } from 'pdf-lib';

// A TrueType file as a PDF needs it: the outlines and metrics (glyf, loca, head, hhea, hmtx, maxp), the
// hinting programs, and the character map and names viewers like to see. Layout tables (GSUB, GPOS, kern)
// and editors' private tables are not read from an embedded font.
const KEPT_TABLES = new Set(['OS/2', 'cmap', 'cvt ', 'fpgm', 'gasp', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'name', 'post', 'prep']);

interface TableRecord {
  tag: string;
  bytes: Uint8Array;
}

const tagAt = (view: DataView, at: number) => String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));

function readTables(bytes: Uint8Array): Map<string, Uint8Array> | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || view.getUint32(0) !== 0x00010000) return null;
  const tables = new Map<string, Uint8Array>();
  const count = view.getUint16(4);
  for (let index = 0; index < count; index += 1) {
    const record = 12 + 16 * index;
    if (record + 16 > bytes.length) return null;
    const offset = view.getUint32(record + 8);
    const length = view.getUint32(record + 12);
    if (offset + length > bytes.length) return null;
    tables.set(tagAt(view, record), bytes.subarray(offset, offset + length));
  }
  return tables;
}

const viewOf = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// The glyphs a composite glyph is built from.
function components(glyph: Uint8Array): number[] {
  if (glyph.length < 10) return [];
  const view = viewOf(glyph);
  if (view.getInt16(0) >= 0) return [];
  const parts: number[] = [];
  let at = 10;
  for (;;) {
    if (at + 4 > glyph.length) return parts;
    const flags = view.getUint16(at);
    parts.push(view.getUint16(at + 2));
    at += 4 + (flags & 0x0001 ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) return parts;
  }
}

function checksum(bytes: Uint8Array): number {
  const padded = new Uint8Array((bytes.length + 3) & ~3);
  padded.set(bytes);
  const view = viewOf(padded);
  let sum = 0;
  for (let at = 0; at < padded.length; at += 4) sum = (sum + view.getUint32(at)) >>> 0;
  return sum;
}

function writeFont(tables: readonly TableRecord[]): Uint8Array {
  const count = tables.length;
  let entrySelector = 0;
  while (2 ** (entrySelector + 1) <= count) entrySelector += 1;
  const searchRange = 2 ** entrySelector * 16;
  let size = 12 + 16 * count;
  const offsets = tables.map((table) => {
    const offset = size;
    size += (table.bytes.length + 3) & ~3;
    return offset;
  });
  const out = new Uint8Array(size);
  const view = viewOf(out);
  view.setUint32(0, 0x00010000);
  view.setUint16(4, count);
  view.setUint16(6, searchRange);
  view.setUint16(8, entrySelector);
  view.setUint16(10, count * 16 - searchRange);
  let headAt = -1;
  tables.forEach((table, index) => {
    const record = 12 + 16 * index;
    for (let i = 0; i < 4; i += 1) view.setUint8(record + i, table.tag.charCodeAt(i));
    view.setUint32(record + 4, checksum(table.bytes));
    view.setUint32(record + 8, offsets[index]);
    view.setUint32(record + 12, table.bytes.length);
    out.set(table.bytes, offsets[index]);
    if (table.tag === 'head') headAt = offsets[index];
  });
  if (headAt >= 0) view.setUint32(headAt + 8, (0xb1b0afba - checksum(out)) >>> 0);
  return out;
}

// The horizontal metrics with those of the glyphs left out set to zero (they compress to nothing). The
// last full entry stays: every glyph after it takes its advance.
function keptMetrics(hmtx: Uint8Array, hhea: Uint8Array, kept: ReadonlySet<number>, count: number): Uint8Array {
  const full = hhea.length < 36 ? 0 : viewOf(hhea).getUint16(34);
  if (full < 1 || hmtx.length < full * 4 + (count - full) * 2) return hmtx;
  const out = hmtx.slice();
  for (let glyph = 0; glyph < count; glyph += 1) {
    if (kept.has(glyph) || glyph === full - 1) continue;
    if (glyph < full) out.fill(0, glyph * 4, glyph * 4 + 4);
    else out.fill(0, full * 4 + (glyph - full) * 2, full * 4 + (glyph - full) * 2 + 2);
  }
  return out;
}

// Runs of consecutive characters on consecutive glyphs: [first character, last character, first glyph].
function characterRuns(characters: ReadonlyMap<number, number>, below = Infinity): [number, number, number][] {
  const runs: [number, number, number][] = [];
  for (const [character, glyph] of [...characters].filter(([code]) => code < below).sort(([a], [b]) => a - b)) {
    const last = runs[runs.length - 1];
    if (last !== undefined && character === last[1] + 1 && glyph === last[2] + character - last[0]) last[1] = character;
    else runs.push([character, character, glyph]);
  }
  return runs;
}

// A character map of the given characters only: a segment table for the Basic Multilingual Plane (which
// every reader knows) while it fits, and a table of groups when there are characters beyond it.
function characterMap(characters: ReadonlyMap<number, number>): Uint8Array {
  const segments = [...characterRuns(characters, 0xffff), [0xffff, 0xffff, 0] as [number, number, number]];
  const segmentLength = 16 + 8 * segments.length;
  const withSegments = segmentLength <= 0xffff;
  const groups = withSegments && [...characters.keys()].every((code) => code < 0xffff) ? [] : characterRuns(characters);
  const groupLength = groups.length === 0 ? 0 : 16 + 12 * groups.length;
  const tableCount = (withSegments ? 1 : 0) + (groups.length === 0 ? 0 : 1);
  const headerLength = 4 + 8 * tableCount;
  const out = new Uint8Array(headerLength + (withSegments ? segmentLength : 0) + groupLength);
  const view = viewOf(out);
  view.setUint16(2, tableCount);
  let at = 4;
  const record = (encoding: number, offset: number) => {
    view.setUint16(at, 3);
    view.setUint16(at + 2, encoding);
    view.setUint32(at + 4, offset);
    at += 8;
  };
  if (withSegments) {
    record(1, headerLength);
    const base = headerLength;
    const count = segments.length;
    let selector = 0;
    while (2 ** (selector + 1) <= count) selector += 1;
    view.setUint16(base, 4);
    view.setUint16(base + 2, segmentLength);
    view.setUint16(base + 6, count * 2);
    view.setUint16(base + 8, 2 ** selector * 2);
    view.setUint16(base + 10, selector);
    view.setUint16(base + 12, count * 2 - 2 ** selector * 2);
    segments.forEach(([first, last, glyph], index) => {
      view.setUint16(base + 14 + index * 2, last);
      view.setUint16(base + 16 + count * 2 + index * 2, first);
      // The closing segment maps 0xFFFF to glyph 0.
      view.setUint16(base + 16 + count * 4 + index * 2, (first === 0xffff ? 1 : glyph - first) & 0xffff);
    });
  }
  if (groups.length > 0) {
    const base = out.length - groupLength;
    record(10, base);
    view.setUint16(base, 12);
    view.setUint32(base + 4, groupLength);
    view.setUint32(base + 12, groups.length);
    groups.forEach(([first, last, glyph], index) => {
      view.setUint32(base + 16 + index * 12, first);
      view.setUint32(base + 20 + index * 12, last);
      view.setUint32(base + 24 + index * 12, glyph);
    });
  }
  return out;
}

/**
 * A TrueType font with the outlines and metrics of the given glyphs only (and of the glyphs they are built
 * from, and .notdef): every kept glyph keeps its number and metrics, so text laid out with the whole font
 * draws the same with this one. With `characters` (character to glyph) the character map holds those only.
 * Layout and private tables are left out and the glyph names dropped. A file that is not a plain TrueType
 * font (CFF outlines, a collection) comes back unchanged.
 */
export function keepGlyphs(bytes: Uint8Array, glyphs: Iterable<number>, characters?: ReadonlyMap<number, number>): Uint8Array {
  const tables = readTables(bytes);
  const head = tables?.get('head');
  const maxp = tables?.get('maxp');
  const loca = tables?.get('loca');
  const glyf = tables?.get('glyf');
  if (tables === undefined || tables === null || !head || !maxp || !loca || !glyf || head.length < 54 || maxp.length < 6) return bytes;
  const count = viewOf(maxp).getUint16(4);
  const long = viewOf(head).getInt16(50) === 1;
  const locaView = viewOf(loca);
  if (loca.length < (count + 1) * (long ? 4 : 2)) return bytes;
  const offset = (glyph: number) => (long ? locaView.getUint32(glyph * 4) : locaView.getUint16(glyph * 2) * 2);
  const outline = (glyph: number) => glyf.subarray(Math.min(offset(glyph), glyf.length), Math.min(offset(glyph + 1), glyf.length));

  const kept = new Set<number>();
  const pending = [0, ...[...glyphs].filter((glyph) => glyph >= 0 && glyph < count)];
  while (pending.length > 0) {
    const glyph = pending.pop() as number;
    if (kept.has(glyph)) continue;
    kept.add(glyph);
    for (const part of components(outline(glyph))) if (part < count && !kept.has(part)) pending.push(part);
  }

  // Outlines two-byte aligned, so the short index form holds them while they are under 128 KiB.
  let size = 0;
  const starts: number[] = [];
  for (let glyph = 0; glyph < count; glyph += 1) {
    starts.push(size);
    if (kept.has(glyph)) size += (outline(glyph).length + 1) & ~1;
  }
  starts.push(size);
  const newGlyf = new Uint8Array(size);
  for (const glyph of kept) newGlyf.set(outline(glyph), starts[glyph]);
  const shortForm = size <= 0x1fffe;
  const newLoca = new Uint8Array((count + 1) * (shortForm ? 2 : 4));
  starts.forEach((start, glyph) => {
    if (shortForm) viewOf(newLoca).setUint16(glyph * 2, start / 2);
    else viewOf(newLoca).setUint32(glyph * 4, start);
  });
  const newHead = head.slice();
  viewOf(newHead).setUint32(8, 0);
  viewOf(newHead).setInt16(50, shortForm ? 0 : 1);

  const out: TableRecord[] = [];
  for (const [tag, table] of [...tables].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) {
    if (!KEPT_TABLES.has(tag)) continue;
    if (tag === 'glyf') out.push({ tag, bytes: newGlyf });
    else if (tag === 'loca') out.push({ tag, bytes: newLoca });
    else if (tag === 'head') out.push({ tag, bytes: newHead });
    else if (tag === 'hmtx' && tables.has('hhea')) out.push({ tag, bytes: keptMetrics(table, tables.get('hhea') as Uint8Array, kept, count) });
    else if (tag === 'cmap' && characters !== undefined) out.push({ tag, bytes: characterMap(characters) });
    else if (tag === 'post' && table.length >= 32) {
      // Version 3: the same metrics, no glyph names.
      const post = table.slice(0, 32);
      viewOf(post).setUint32(0, 0x00030000);
      out.push({ tag, bytes: post });
    } else out.push({ tag, bytes: table });
  }
  return writeFont(out);
}

/** Collects the glyphs each embedded font draws, and before the document is written embeds only those. */
export interface PdfFontSubsets {
  /** Notes glyphs drawn with a font, with the characters they stand for; a font noted with none keeps none but .notdef. */
  record(font: PDFFont, glyphs: readonly DrawnGlyph[]): void;
  /** Replaces each font's embedded file by one with the recorded glyphs only; call before the fonts are written. */
  apply(): void;
}

/** A glyph as the layout engine gives it. */
export interface DrawnGlyph {
  readonly id: number;
  readonly codePoints: readonly number[];
}

// The six capital letters a subset's name begins with, from the glyphs it keeps: the same subset of the
// same font gets the same name.
function subsetTag(fontName: string, glyphs: Iterable<number>): string {
  let hash = 0x811c9dc5;
  for (const value of [...fontName].map((letter) => letter.charCodeAt(0)).concat([...glyphs].sort((a, b) => a - b))) {
    hash = Math.imul(hash ^ value, 0x01000193) >>> 0;
  }
  let tag = '';
  for (let index = 0; index < 6; index += 1) {
    tag += String.fromCharCode(65 + (hash % 26));
    hash = Math.floor(hash / 26);
  }
  return tag;
}

// What pdf-lib keeps for writing a font it embeds (no public accessor): the file, the layout engine's
// parse, the names, and the glyphs whose widths and text it writes (every glyph of the font until told).
interface FontEmbedder {
  fontData?: unknown;
  font?: { getGlyph(id: number): unknown; glyphForCodePoint(codePoint: number): { id: number } };
  fontName?: unknown;
  customName?: unknown;
  glyphCache?: { access(): unknown[] };
}

/**
 * Subsets that keep the glyph numbers the page's text uses. pdf-lib's own subsetting renumbers glyphs and
 * writes files that viewers draw wrongly, so fonts are embedded whole and, before pdf-lib writes them, the
 * file it keeps is swapped for the reduced one, its widths and text limited to the glyphs drawn, and its
 * name given the tag a subset's name begins with, as readers expect of one.
 */
export function pdfFontSubsets(): PdfFontSubsets {
  const used = new Map<PDFFont, { glyphs: Set<number>; characters: Set<number> }>();
  return {
    record(font, glyphs) {
      let drawn = used.get(font);
      if (drawn === undefined) {
        drawn = { glyphs: new Set(), characters: new Set() };
        used.set(font, drawn);
      }
      for (const glyph of glyphs) {
        drawn.glyphs.add(glyph.id);
        for (const character of glyph.codePoints) drawn.characters.add(character);
      }
    },
    apply() {
      for (const [font, drawn] of used) {
        const embedder = (font as unknown as { embedder?: FontEmbedder }).embedder;
        const parsed = embedder?.font;
        if (embedder === undefined || parsed === undefined || !(embedder.fontData instanceof Uint8Array)) continue;
        // The character map keeps the characters drawn with their own glyph (not those a layout rule replaced).
        const characters = new Map<number, number>();
        for (const character of drawn.characters) {
          const glyph = parsed.glyphForCodePoint(character).id;
          if (drawn.glyphs.has(glyph)) characters.set(character, glyph);
        }
        const reduced = keepGlyphs(embedder.fontData, drawn.glyphs, characters);
        if (reduced === embedder.fontData) continue;
        embedder.fontData = reduced;
        const glyphs = [...drawn.glyphs].sort((a, b) => a - b).map((id) => parsed.getGlyph(id));
        embedder.glyphCache = { access: () => glyphs };
        if (typeof embedder.fontName === 'string' && embedder.customName === undefined) {
          embedder.customName = `${subsetTag(embedder.fontName, drawn.glyphs)}+${embedder.fontName}`;
        }
      }
    },
  };
}
