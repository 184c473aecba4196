import { CARD_HIDDEN, CARD_METADATA, type Card } from '@/formats';
import { type CardConfig, optionLabel } from './cardConfig';

/** Orders of the card collection. */
export type CardSort = 'default' | 'name' | 'recent';

function modified(card: Card): number {
  const value = Number(card.values.get(CARD_METADATA.modified));
  return Number.isFinite(value) ? value : 0;
}

/**
 * The cards of a category (when given) whose name or visible values, with option values read as their
 * labels, contain the query (lower-cased in the interface language), in the chosen order.
 */
export function filterCards(
  cards: readonly Card[], config: CardConfig, category: string | undefined, query: string, sort: CardSort, language: string,
  t: (key: string) => string,
): Card[] {
  const needle = query.trim().toLocaleLowerCase(language);
  const kept = cards.filter((card) => {
    if (category !== undefined && card.values.get(config.categoryLabel) !== category) return false;
    if (needle === '') return true;
    const texts = [card.name];
    for (const [label, value] of card.values) {
      if (CARD_HIDDEN.includes(label)) continue;
      texts.push(label === config.categoryLabel ? optionLabel(config, value, t) : value);
    }
    return texts.join('\n').toLocaleLowerCase(language).includes(needle);
  });
  if (sort === 'name') {
    const collator = new Intl.Collator(language);
    return kept.sort((a, b) => collator.compare(a.name, b.name));
  }
  if (sort === 'recent') return kept.sort((a, b) => modified(b) - modified(a));
  return kept;
}
