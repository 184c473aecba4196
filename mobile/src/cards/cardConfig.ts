import {
  CAST_FIELDS, CAST_KEYS, CAST_ROLES, CARD_HIDDEN, CARD_METADATA, type Card, type CardDocument, WORLD_CATEGORIES, WORLD_KEYS,
  deleteCast, moveCastCard, renameCast, updateCastCard, updateWorldCard, withCardValue,
} from '@/formats';

/** How a card type shows and edits its cards; one per writing type. */
export interface CardConfig {
  readonly kind: 'cast' | 'world';
  /** Stored labels of the editable fields, in order. */
  readonly fields: readonly string[];
  /** Translation keys of the field labels, by position. */
  readonly fieldKeys: readonly string[];
  /** Stored values offered for field 0, and the translation keys of their labels. */
  readonly options: readonly string[];
  readonly optionKeys: readonly string[];
  readonly categoryLabel: string;
  readonly summaryLabel: string;
  /** Field positions edited as several lines. */
  readonly multiline: (index: number) => boolean;
  readonly nameKey: string;
  readonly untitledKey: string;
  readonly hintKey?: string;
  readonly removeKey: string;
  readonly searchKey: string;
  remove(doc: CardDocument, id: string): CardDocument;
  move(doc: CardDocument, id: string, delta: number): CardDocument;
  rename(doc: CardDocument, id: string, name: string, previous: string): CardDocument;
  update(doc: CardDocument, id: string, change: (card: Card) => Card): CardDocument;
}

/** The cast's cards: the seven character fields with role chips. */
export const castCardConfig: CardConfig = {
  kind: 'cast',
  fields: CAST_FIELDS.map((key) => CAST_KEYS[key]),
  fieldKeys: CAST_FIELDS.map((_, index) => `cast.field${index}`),
  options: CAST_ROLES,
  optionKeys: CAST_ROLES.map((_, index) => `cast.role${index}`),
  categoryLabel: CAST_KEYS.role,
  summaryLabel: CAST_KEYS.intro,
  multiline: (index) => index > 1,
  nameKey: 'cast.name',
  untitledKey: 'cast.untitled',
  hintKey: 'cast.relationHint',
  removeKey: 'cast.remove',
  searchKey: 'cardCollection.search',
  remove: deleteCast,
  move: moveCastCard,
  rename: renameCast,
  update: updateCastCard,
};

/** Takes the card out and puts it `delta` places away, when that place exists. */
function moveWorldCard(doc: CardDocument, id: string, delta: number): CardDocument {
  const index = doc.cards.findIndex((card) => card.id === id);
  const target = index + delta;
  if (index < 0 || delta === 0 || target < 0 || target >= doc.cards.length) return doc;
  const cards = [...doc.cards];
  const [card] = cards.splice(index, 1);
  cards.splice(target, 0, card);
  return { ...doc, cards };
}

/** The world's cards: category chips, summary, details and tags. */
export const worldCardConfig: CardConfig = {
  kind: 'world',
  fields: [WORLD_KEYS.category, WORLD_KEYS.summary, WORLD_KEYS.details, WORLD_KEYS.tags],
  fieldKeys: ['world.field0', 'world.field1', 'world.field2', 'world.field3'],
  options: WORLD_CATEGORIES,
  optionKeys: WORLD_CATEGORIES.map((_, index) => `world.category${index}`),
  categoryLabel: WORLD_KEYS.category,
  summaryLabel: WORLD_KEYS.summary,
  multiline: (index) => index === 1 || index === 2,
  nameKey: 'world.name',
  untitledKey: 'world.untitled',
  removeKey: 'world.remove',
  searchKey: 'world.search',
  remove: (doc, id) => ({ ...doc, cards: doc.cards.filter((card) => card.id !== id) }),
  move: moveWorldCard,
  rename: (doc, id, name) => updateWorldCard(doc, id, (card) => ({ ...card, name })),
  update: updateWorldCard,
};

/** The label of an option value: its translation key, or the value as written when it is no option. */
export function optionLabel(config: CardConfig, value: string, t: (key: string) => string): string {
  const index = config.options.indexOf(value);
  return index < 0 ? value : t(config.optionKeys[index]);
}

/** The labels a card shows: the configured fields, then its other visible labels in card order. */
export function cardFieldLabels(config: CardConfig, card: Card): string[] {
  const extra = [...card.values.keys()].filter((label) => !config.fields.includes(label) && !CARD_HIDDEN.includes(label));
  return [...config.fields, ...extra];
}

/** A card's value of a label, empty when absent. */
export function cardValue(card: Card, label: string): string {
  return card.values.get(label) ?? '';
}

export { CARD_METADATA, withCardValue };
