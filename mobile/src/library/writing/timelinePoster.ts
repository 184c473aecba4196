import { sanitizeFilename } from '@/editor/markdown';
import { type DocumentImageSaveResult, saveDocumentImage } from '@/files';
import { timelineCast, timelineGroups, type TimelineEvent } from '@/formats';

/** What a timeline poster shows besides its events. */
export interface TimelinePosterText {
  title: string;
  subtitle?: string;
  summary: string;
  footer: string;
  noAct: string;
  untitled: string;
  noTime: string;
}

export const POSTER_WIDTH = 960;
const PAGE_LIMIT = 4_800 - 100;
const MARGIN = 64;
const CARD_PADDING = 24;
const DESCRIPTION_CARD_LINES = 70;
const TITLE = { size: 34, line: 44, units: 26 };
const EVENT_TITLE = { size: 22, line: 30, units: 33 };
const BODY = { size: 16, line: 24, units: 45 };

/** Escapes text for SVG: writers' text may hold "<", "&" or quotes, which would break or change the picture. */
export function escapeXml(text: string): string {
  return text.replace(/[<>&"']/g, (char) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' })[char] as string);
}

// Characters below code point 256 are narrow.
const widthOf = (char: string) => ((char.codePointAt(0) ?? 0) < 256 ? 0.55 : 1);

/** Lines of `text` of at most `units` width units each, broken at spaces where a line allows it. */
export function wrapPosterText(text: string, units: number): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    let line = '';
    let width = 0;
    let lastSpace = -1;
    for (const char of paragraph) {
      const w = widthOf(char);
      if (width + w > units && line !== '') {
        if (lastSpace > 0 && char !== ' ') {
          lines.push(line.slice(0, lastSpace));
          line = line.slice(lastSpace + 1);
        } else {
          lines.push(line);
          line = '';
        }
        width = [...line].reduce((sum, c) => sum + widthOf(c), 0);
        lastSpace = -1;
        if (char === ' ' && line === '') continue;
      }
      if (char === ' ') lastSpace = line.length;
      line += char;
      width += w;
    }
    lines.push(line);
  }
  return lines;
}

interface Block {
  height: number;
  draw(top: number): string;
}

const text = (x: number, y: number, size: number, content: string, weight = 400, fill = '#1B1B1F') =>
  `<text x="${x}" y="${y}" font-size="${size}" font-weight="${weight}" fill="${fill}">${escapeXml(content)}</text>`;
const lines = (x: number, top: number, style: { size: number; line: number }, content: string[], weight = 400, fill?: string) =>
  content.map((line, index) => text(x, top + style.line * (index + 1) - (style.line - style.size) / 2, style.size, line, weight, fill)).join('');

function eventCards(event: TimelineEvent, labels: TimelinePosterText): Block[] {
  const inner = POSTER_WIDTH - 2 * MARGIN - 2 * CARD_PADDING;
  const x = MARGIN + CARD_PADDING;
  const titleLines = wrapPosterText(event.title.trim() || labels.untitled, EVENT_TITLE.units);
  const description = event.description.trim() === '' ? [] : wrapPosterText(event.description, BODY.units);
  const cast = timelineCast(event.cast);
  const castLines = cast.length === 0 ? [] : wrapPosterText(cast.join(' · '), BODY.units);
  const chunks: string[][] = [];
  for (let start = 0; start < Math.max(description.length, 1); start += DESCRIPTION_CARD_LINES) chunks.push(description.slice(start, start + DESCRIPTION_CARD_LINES));
  return chunks.map((chunk, index) => {
    const first = index === 0;
    const last = index === chunks.length - 1;
    const height = CARD_PADDING * 2 + (first ? BODY.line + titleLines.length * EVENT_TITLE.line : 0) + chunk.length * BODY.line +
      (last ? castLines.length * BODY.line : 0) + 16;
    return {
      height,
      draw: (top) => {
        let y = top + CARD_PADDING;
        let out = `<rect x="${MARGIN}" y="${top}" width="${inner + 2 * CARD_PADDING}" height="${height - 16}" rx="16" fill="#FFFFFF" stroke="#8A8A93" stroke-dasharray="6 6"/>`;
        if (first) {
          out += lines(x, y, BODY, [event.time.trim() || labels.noTime], 600, '#5B5B66');
          y += BODY.line;
          out += lines(x, y, EVENT_TITLE, titleLines, 700);
          y += titleLines.length * EVENT_TITLE.line;
        }
        out += lines(x, y, BODY, chunk);
        y += chunk.length * BODY.line;
        if (last) out += lines(x, y, BODY, castLines, 400, '#5B5B66');
        return out;
      },
    };
  });
}

/**
 * The timeline as SVG pages 960 wide: a title block, then per section a pill and per event a dashed card,
 * a new page before a card that would pass 4,700 px; a footer on each page. Every text is escaped.
 */
export function timelinePosters(events: readonly TimelineEvent[], labels: TimelinePosterText): string[] {
  const blocks: Block[] = [];
  const titleLines = wrapPosterText(labels.title || labels.untitled, TITLE.units);
  const head = [...(labels.subtitle ? [labels.subtitle] : []), labels.summary];
  blocks.push({
    height: titleLines.length * TITLE.line + head.length * BODY.line + 32,
    draw: (top) => lines(MARGIN, top, TITLE, titleLines, 700) + lines(MARGIN, top + titleLines.length * TITLE.line + 8, BODY, head, 400, '#5B5B66'),
  });
  for (const group of timelineGroups(events)) {
    const act = group.act.trim() || labels.noAct;
    const pill = (act.length * 0.55 + 2) * BODY.size;
    blocks.push({
      height: 48,
      draw: (top) => `<rect x="${MARGIN}" y="${top}" width="${pill}" height="32" rx="16" fill="#E9E9EF"/>${text(MARGIN + BODY.size, top + 22, BODY.size, act, 600)}`,
    });
    for (const event of group.events) blocks.push(...eventCards(event, labels));
  }
  const footer = 56;
  const pages: Block[][] = [[]];
  let height = MARGIN;
  for (const block of blocks) {
    if (height + block.height > PAGE_LIMIT - footer && pages.at(-1)!.length > 0) {
      pages.push([]);
      height = MARGIN;
    }
    pages.at(-1)!.push(block);
    height += block.height;
  }
  return pages.map((page) => {
    let top = MARGIN;
    const drawn = page.map((block) => {
      const out = block.draw(top);
      top += block.height;
      return out;
    }).join('');
    const pageHeight = top + footer;
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${POSTER_WIDTH}" height="${pageHeight}" viewBox="0 0 ${POSTER_WIDTH} ${pageHeight}" font-family="sans-serif">` +
      `<rect width="100%" height="100%" fill="#F7F7FA"/>${drawn}${text(MARGIN, pageHeight - 24, 13, labels.footer, 400, '#8A8A93')}</svg>`;
  });
}

/** The rasterising scale of a page: 2 at most, within 8192 px of height and 16 million pixels. */
export function posterScale(height: number): number {
  return Math.min(2, 8192 / height, Math.sqrt(16_000_000 / (POSTER_WIDTH * height)));
}

/** Draws one SVG page on a canvas at its scale and answers the PNG bytes. */
export async function rasterisePoster(svg: string): Promise<Uint8Array> {
  const height = Number(/height="(\d+(?:\.\d+)?)"/.exec(svg)?.[1] ?? 0);
  const scale = posterScale(height);
  const image = new Image();
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(POSTER_WIDTH * scale);
    canvas.height = Math.round(height * scale);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('POSTER_CANVAS_UNAVAILABLE');
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) throw new Error('POSTER_ENCODE_FAILED');
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Saves each page as "<title>.png" (or "<title>-<n>.png" for several); a cancelled save stops the rest. */
export async function saveTimelinePosters(pages: readonly string[], title: string): Promise<DocumentImageSaveResult> {
  const base = sanitizeFilename(title);
  let result: DocumentImageSaveResult = 'saved';
  for (const [index, page] of pages.entries()) {
    const name = pages.length === 1 ? `${base}.png` : `${base}-${index + 1}.png`;
    result = await saveDocumentImage(await rasterisePoster(page), name);
    if (result === 'cancelled') return result;
  }
  return result;
}
