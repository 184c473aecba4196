import { sanitizeFilename } from '@/editor/markdown';
import { type Card, castEdges } from '@/formats';
import type { ColorScheme } from '@/theme/colors';
import { CAST_POSTER_HEIGHT, CAST_POSTER_WIDTH, castPoster } from './castDrawing';
import { rasterizeSvg } from './rasterizeSvg';
import { castSummary } from './castSummary';

/** Texts a poster needs from the interface. */
export interface CastPosterTexts {
  readonly title: string;
  readonly language: string;
  t(key: string, options?: Record<string, unknown>): string;
}

/** The poster's PNG (1920 × 1880) and its file name "<title>.png". */
export async function castPosterImage(cards: readonly Card[], colours: ColorScheme, texts: CastPosterTexts, now = new Date()): Promise<{ fileName: string; bytes: Uint8Array }> {
  const title = texts.title.trim() || texts.t('cast.title');
  const summary = castSummary((key, values) => texts.t(key, values), cards.length, castEdges(cards).length);
  const date = new Intl.DateTimeFormat(texts.language, { dateStyle: 'long' }).format(now);
  const svg = castPoster(cards, colours, title, summary, date, texts.t('cast.addRelation'));
  const bytes = await rasterizeSvg(svg, CAST_POSTER_WIDTH, CAST_POSTER_HEIGHT, 2);
  return { fileName: `${sanitizeFilename(title)}.png`, bytes };
}

/** Hands the poster to the platform's share sheet when it takes files; false when it does not. */
export async function shareCastPoster(fileName: string, bytes: Uint8Array): Promise<boolean> {
  const file = new File([bytes as BlobPart], fileName, { type: 'image/png' });
  if (typeof navigator.canShare !== 'function' || !navigator.canShare({ files: [file] })) return false;
  try {
    await navigator.share({ files: [file] });
  } catch (error) {
    // A share the writer cancelled ends quietly.
    if (error instanceof DOMException && error.name === 'AbortError') return true;
    throw error;
  }
  return true;
}

/** Whether the platform's share sheet takes image files. */
export function canShareFiles(): boolean {
  if (typeof navigator === 'undefined' || typeof navigator.canShare !== 'function') return false;
  return navigator.canShare({ files: [new File([], 'poster.png', { type: 'image/png' })] });
}
