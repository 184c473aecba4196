import { type Card, type CardDocument, photoBudgetUsed, updateCard, withCardValue } from './cardDocument';
import { CAST_KEYS } from './cast';
import {
  type CastStyle,
  castEdges,
  castStyles,
  relationLine,
  relationLines,
  relationTarget,
  serializeCastStyles,
} from './castGraph';
import { cleanLine } from './text';

const PHOTO_BUDGET = 600_000;

/** The document with the card `id` replaced by `change(card)`. */
export function updateCastCard(doc: CardDocument, id: string, change: (card: Card) => Card): CardDocument {
  return updateCard(doc, id, change);
}

function withRelations(card: Card, lines: readonly string[]): Card {
  return withCardValue(card, CAST_KEYS.relations, lines.join('\n').replace(/^\n+|\n+$/g, ''));
}

function withStyles(card: Card, styles: ReadonlyMap<string, CastStyle>): Card {
  return withCardValue(card, CAST_KEYS.styles, serializeCastStyles(styles));
}

function replaceCards(doc: CardDocument, changed: ReadonlyMap<string, Card>): CardDocument {
  if (changed.size === 0) return doc;
  return { ...doc, cards: doc.cards.map((card) => changed.get(card.id) ?? card) };
}

/** Lines of `card` that do not point at `target`. */
function linesWithout(card: Card, target: Card, cards: readonly Card[]): string[] {
  return relationLines(card).filter((line) => relationTarget(line, card, cards) !== target);
}

/**
 * Sets (or with `remove` deletes) the relation from one card to another, with its line style.
 * Nothing happens unless both cards exist, differ and have names.
 */
export function setCastRelation(
  doc: CardDocument,
  fromId: string,
  toId: string,
  label: string,
  style?: CastStyle,
  remove = false,
): CardDocument {
  const from = doc.cards.find((card) => card.id === fromId);
  const to = doc.cards.find((card) => card.id === toId);
  if (!from || !to || from === to || from.name.trim() === '' || to.name.trim() === '') return doc;
  const lines: string[] = [];
  let written = false;
  for (const line of relationLines(from)) {
    if (relationTarget(line, from, doc.cards) !== to) lines.push(line);
    else if (!remove && !written) {
      lines.push(relationLine(to, label));
      written = true;
    }
  }
  if (!remove && !written) lines.push(relationLine(to, label));
  const styles = castStyles(from.values.get(CAST_KEYS.styles) ?? '');
  if (style && !remove) styles.set(to.name.trim(), style);
  else styles.delete(to.name.trim());
  const changed = new Map([[from.id, withStyles(withRelations(from, lines), styles)]]);
  if (remove) {
    const pair = castEdges(doc.cards).some(
      (edge) => edge.reciprocal && [`${from.id}|${to.id}`, `${to.id}|${from.id}`].includes(edge.id),
    );
    if (pair) changed.set(to.id, withRelations(to, linesWithout(to, from, doc.cards)));
  }
  return replaceCards(doc, changed);
}

/**
 * Renames a card and rewrites every other card's relation lines and style entries that named it.
 * A name that is empty once cleaned only empties the card's name.
 */
export function renameCast(doc: CardDocument, id: string, newName: string, oldName?: string): CardDocument {
  const card = doc.cards.find((candidate) => candidate.id === id);
  if (!card) return doc;
  const name = cleanLine(newName);
  if (name === '') return updateCard(doc, id, (c) => ({ ...c, name: '' }));
  const previous = oldName?.trim() || card.name.trim();
  // Targets are resolved as the document stood under the old name.
  const asBefore = doc.cards.map((c) => (c === card ? { ...c, name: previous } : c));
  const target = asBefore[doc.cards.indexOf(card)];
  const cards = doc.cards.map((other, index) => {
    if (other === card) return { ...card, name };
    const lines = relationLines(other).map((line) =>
      relationTarget(line, asBefore[index], asBefore) === target ? line.replace(previous, () => name) : line,
    );
    const styles = castStyles(other.values.get(CAST_KEYS.styles) ?? '');
    const style = styles.get(previous);
    if (style) {
      styles.delete(previous);
      styles.set(name, style);
    }
    return withStyles(withRelations(other, lines), styles);
  });
  return { ...doc, cards };
}

/** Removes a card together with every relation between it and the other cards. */
export function deleteCast(doc: CardDocument, id: string): CardDocument {
  const card = doc.cards.find((candidate) => candidate.id === id);
  if (!card) return doc;
  const cards = doc.cards
    .filter((other) => other !== card)
    .map((other) => {
      const lines = relationLines(other);
      const kept = linesWithout(other, card, doc.cards);
      const styles = castStyles(other.values.get(CAST_KEYS.styles) ?? '');
      const hadStyle = styles.delete(card.name.trim());
      if (kept.length === lines.length && !hadStyle) return other;
      const relinked = kept.length === lines.length ? other : withRelations(other, kept);
      return hadStyle ? withStyles(relinked, styles) : relinked;
    });
  return { ...doc, cards };
}

/**
 * Stores a portrait; throws "CAST_PHOTO_LIMIT" when the photos of the document would exceed
 * 600,000 characters, leaving the model unchanged.
 */
export function setCastPortrait(doc: CardDocument, id: string, dataUrl: string): CardDocument {
  if (!doc.cards.some((card) => card.id === id)) return doc;
  if (photoBudgetUsed(doc, id, dataUrl) > PHOTO_BUDGET) throw new Error('CAST_PHOTO_LIMIT');
  return updateCard(doc, id, (card) => withCardValue(card, CAST_KEYS.photo, dataUrl));
}

/** Swaps the card with the one `delta` places away, when that place exists. */
export function moveCastCard(doc: CardDocument, id: string, delta: number): CardDocument {
  const index = doc.cards.findIndex((card) => card.id === id);
  const other = index + delta;
  if (index < 0 || delta === 0 || other < 0 || other >= doc.cards.length) return doc;
  const cards = [...doc.cards];
  [cards[index], cards[other]] = [cards[other], cards[index]];
  return { ...doc, cards };
}

/** Appends an empty card with the given id. */
export function appendCastCard(doc: CardDocument, id: string): CardDocument {
  return { ...doc, cards: [...doc.cards, { id, name: '', values: new Map() }] };
}
