import { hash31Base36 } from './hashes';
import { cleanLine, codePointCount, splitLines } from './text';

/** Which card document a body holds. */
export type CardKind = 'cast' | 'world';

/** One card: an id, a name and field values in the order they were read or first set. */
export interface Card {
  readonly id: string;
  readonly name: string;
  readonly values: ReadonlyMap<string, string>;
}

/** A card document: its cards and the foreign lines before the first card. */
export interface CardDocument {
  readonly cards: readonly Card[];
  readonly extra: readonly string[];
}

/** Labels of the fields that hold card metadata rather than card text. */
export const CARD_METADATA = {
  photo: '사진',
  position: '위치',
  styles: '관계스타일',
  modified: '수정',
} as const;

/** The metadata labels, never shown as card text. */
export const CARD_HIDDEN: readonly string[] = [
  CARD_METADATA.photo,
  CARD_METADATA.position,
  CARD_METADATA.styles,
  CARD_METADATA.modified,
];

const PHOTO_LIMIT = 400_000;
const PHOTO_URL = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/=]+$/;
const FIELD_LINE = /^[-*]\s*([^:\r\n]+):\s?(.*)$/;

/** The first line of every body of the kind (after leading white space, trimmed). */
export function markerLine<K extends CardKind>(kind: K): `<!--tavrin:${K}-->` {
  return `<!--tavrin:${kind}-->`;
}

interface CardDraft {
  id: string;
  name: string;
  values: Map<string, string>;
}

/** Reads a cast or world body; undefined when the body is not of that kind. Never throws. */
export function parseCardDocument(body: string, kind: CardKind): CardDocument | undefined {
  const lines = splitLines(body.trimStart());
  if (lines[0].trim() !== markerLine(kind)) return undefined;
  const idLine = new RegExp(`^<!-- tavrin:${kind}:id ([A-Za-z0-9_-]+) -->$`);
  const cards: CardDraft[] = [];
  const extra: string[] = [];
  let card: CardDraft | undefined;
  let field: string | undefined;
  for (const line of lines.slice(1)) {
    if (card && field !== undefined && line.startsWith('  ')) {
      card.values.set(field, `${card.values.get(field) ?? ''}\n${line.slice(2)}`);
    } else if (line.startsWith('## ')) {
      card = { id: `legacy-${cards.length}-${hash31Base36(line)}`, name: line.slice(3), values: new Map() };
      cards.push(card);
      field = undefined;
    } else if (!card) {
      if (line.trim() !== '') extra.push(line);
    } else {
      const id = idLine.exec(line);
      const entry = id ? undefined : FIELD_LINE.exec(line);
      if (id) {
        // A repeated id would make two cards indistinguishable, so the later card keeps its legacy id.
        if (!cards.some((other) => other !== card && other.id === id[1])) card.id = id[1];
      } else if (entry) {
        field = entry[1].trim();
        card.values.set(field, entry[2]);
      } else if (line.trim() === '') {
        field = undefined;
      } else if (field !== undefined) {
        card.values.set(field, `${card.values.get(field) ?? ''}\n${line}`);
      }
    }
  }
  return { cards, extra };
}

/** Writes a cast or world body; the parser reads it back to the same cards. */
export function serializeCardDocument(doc: CardDocument, kind: CardKind): string {
  const lines = [markerLine(kind), ...doc.extra];
  for (const card of doc.cards) {
    lines.push('', `## ${cleanLine(card.name)}`, `<!-- tavrin:${kind}:id ${card.id.replace(/[^A-Za-z0-9_-]/g, '')} -->`);
    for (const [label, value] of card.values) {
      const [first, ...rest] = value.split(/\r?\n/);
      lines.push(`- ${cleanLine(label).replace(/:/g, '')}: ${first}`, ...rest.map((line) => `  ${line}`));
    }
  }
  return `${lines.join('\n')}\n`;
}

/** The card's photo when it is a JPEG, PNG or WebP Base64 data URL of at most 400,000 characters. */
export function cardPhoto(card: Card): string | undefined {
  const photo = card.values.get(CARD_METADATA.photo);
  // The pattern admits ASCII only, so its length in code units is its length in code points.
  return photo !== undefined && PHOTO_URL.test(photo) && photo.length <= PHOTO_LIMIT ? photo : undefined;
}

/** Markdown of the cards' visible fields, for export and plain text. */
export function cardsMarkdown(doc: CardDocument): string {
  return doc.cards
    .map((card) => {
      const lines = [`## ${card.name}`];
      for (const [label, value] of card.values) {
        if (!CARD_HIDDEN.includes(label)) lines.push(`- ${label}: ${value.replace(/\n/g, '\n  ')}`);
      }
      return lines.join('\n');
    })
    .join('\n\n');
}

/** A copy of the card with one value set (kept in place when the label exists). */
export function withCardValue(card: Card, label: string, value: string): Card {
  const values = new Map(card.values);
  values.set(label, value);
  return { ...card, values };
}

/**
 * Sum of the photo lengths (in code points) of every card except `id`, plus the new photo; photos
 * share one budget per document so a body stays small enough to sync.
 */
export function photoBudgetUsed(doc: CardDocument, id: string, photo: string): number {
  return doc.cards.reduce(
    (sum, card) => (card.id === id ? sum : sum + codePointCount(card.values.get(CARD_METADATA.photo) ?? '')),
    codePointCount(photo),
  );
}

/** The document with the card `id` replaced by `change(card)`; the input when there is no such card. */
export function updateCard(doc: CardDocument, id: string, change: (card: Card) => Card): CardDocument {
  const index = doc.cards.findIndex((card) => card.id === id);
  if (index < 0) return doc;
  const next = change(doc.cards[index]);
  if (next === doc.cards[index]) return doc;
  return { ...doc, cards: doc.cards.map((card, i) => (i === index ? next : card)) };
}
