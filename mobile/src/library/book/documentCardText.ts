import type { TFunction } from 'i18next';
import { castSummary } from '@/cards/castSummary';
import type { DocumentListMetadata } from '@/listMetadata';

/** What a document card reads of a listed document. */
export interface CardDocument extends Partial<DocumentListMetadata> {
  readonly title: string;
  readonly body?: string;
  readonly manuscript?: { readonly stage: number };
  readonly manuscriptStage?: number;
}

const PICTOGRAPH = /\p{Extended_Pictographic}/u;

/** The first pictographic emoji in the title, then in the summary text. */
export function firstEmoji(...texts: readonly (string | undefined)[]): string | undefined {
  for (const text of texts) {
    const match = text === undefined ? null : PICTOGRAPH.exec(text);
    if (match) return match[0];
  }
  return undefined;
}

/** The manuscript stage: the document's manuscript's, else its summary's, else 0. */
export const manuscriptStageOf = (document: CardDocument) => document.manuscript?.stage ?? document.manuscriptStage ?? 0;

/** The card's summary line for its writing type, or its preview, or "home.emptyDocument". */
export function cardSummary(document: CardDocument, t: TFunction, plainPreview: (body: string) => string): string {
  if (document.writingType === 'world' && document.worldSummary) return t('cardCollection.count', { count: document.worldSummary.total });
  if (document.writingType === 'characters' && document.castSummary) {
    return castSummary(t, document.castSummary.people, document.castSummary.edges);
  }
  if (document.writingType === 'timeline' && document.timelineSummary) {
    const { total, range, acts } = document.timelineSummary;
    return [t('timeline.count', { count: total }), range, t('timeline.acts', { count: acts })].filter((part) => part !== '').join(' · ');
  }
  return document.previewText || (document.body ? plainPreview(document.body) : '') || t('home.emptyDocument');
}

/** The icon of a document without a thumbnail, by writing type. */
export function documentIcon(writingType: string | undefined): string {
  switch (writingType) {
    case 'characters': return 'characters';
    case 'timeline': return 'timeline';
    case 'scheduler': return 'calendar';
    case 'world': return 'book';
    default: return 'text-note';
  }
}
