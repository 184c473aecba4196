import {
  CARD_METADATA,
  type Card,
  type CardDocument,
  cardsMarkdown,
  markerLine,
  parseCardDocument,
  photoBudgetUsed,
  serializeCardDocument,
  updateCard,
  withCardValue,
} from './cardDocument';
import { randomBase36 } from './text';

/** First line of every world body (after leading white space, trimmed). */
export const WORLD_MARKER = markerLine('world');

/** Stored field labels of world cards. */
export const WORLD_KEYS = {
  category: '분류',
  summary: '한 줄 설명',
  details: '자세히',
  tags: '태그',
} as const;

/** Category ids of world cards, in picker order. */
export const WORLD_CATEGORIES = ['place', 'organization', 'term', 'rule', 'item', 'event', 'other'] as const;

// Category names written by earlier versions, at the position of the id they stand for.
const LEGACY_CATEGORIES = ['장소', '조직', '용어', '규칙', '아이템', '사건', '기타'];

const PHOTO_BUDGET = 600_000;

/** Reads a world body, translating older category names to ids; undefined for other bodies. */
export function parseWorld(body: string): CardDocument | undefined {
  const doc = parseCardDocument(body, 'world');
  if (!doc) return undefined;
  const cards = doc.cards.map((card) => {
    const index = LEGACY_CATEGORIES.indexOf(card.values.get(WORLD_KEYS.category) ?? '');
    return index < 0 ? card : withCardValue(card, WORLD_KEYS.category, WORLD_CATEGORIES[index]);
  });
  return { ...doc, cards };
}

/** Writes a world body. */
export function serializeWorld(doc: CardDocument): string {
  return serializeCardDocument(doc, 'world');
}

/** Markdown of a world body for export and plain text; other bodies are returned unchanged. */
export function worldMarkdown(body: string): string {
  const doc = parseWorld(body);
  return doc ? cardsMarkdown(doc) : body;
}

/** A new world card: a time-based id, no name, and its modification time. */
export function newWorldCard(now: number = Date.now()): Card {
  return {
    id: `world-${now.toString(36)}-${randomBase36(8)}`,
    name: '',
    values: new Map([[CARD_METADATA.modified, String(now)]]),
  };
}

function sameCard(a: Card, b: Card): boolean {
  return a.name === b.name && JSON.stringify([...a.values]) === JSON.stringify([...b.values]);
}

/** Applies a change to a card and stamps its modification time, unless name and values stay the same. */
export function updateWorldCard(doc: CardDocument, id: string, change: (card: Card) => Card): CardDocument {
  return updateCard(doc, id, (card) => {
    const next = change(card);
    return sameCard(card, next) ? card : withCardValue(next, CARD_METADATA.modified, String(Date.now()));
  });
}

/**
 * Stores a card photo; throws "WORLD_PHOTO_LIMIT" when the photos of the document would exceed
 * 600,000 characters, leaving the model unchanged.
 */
export function setWorldPhoto(doc: CardDocument, id: string, dataUrl: string): CardDocument {
  if (!doc.cards.some((card) => card.id === id)) return doc;
  if (photoBudgetUsed(doc, id, dataUrl) > PHOTO_BUDGET) throw new Error('WORLD_PHOTO_LIMIT');
  return updateWorldCard(doc, id, (card) => withCardValue(card, CARD_METADATA.photo, dataUrl));
}
