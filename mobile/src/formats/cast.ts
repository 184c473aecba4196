import {
  CARD_METADATA,
  type Card,
  type CardDocument,
  cardPhoto,
  cardsMarkdown,
  markerLine,
  parseCardDocument,
  serializeCardDocument,
} from './cardDocument';

/** First line of every cast body (after leading white space, trimmed). */
export const CAST_MARKER = markerLine('cast');

/** Stored field labels of cast cards, whatever the interface language. */
export const CAST_KEYS = {
  role: '역할',
  age: '나이',
  intro: '한 줄 소개',
  appearance: '외형·특징',
  goal: '목표·동기',
  secret: '약점·비밀',
  relations: '관계',
  ...CARD_METADATA,
} as const;

/** Name of a cast field. */
export type CastKey = keyof typeof CAST_KEYS;

/** The editable text fields of a cast card, in editing order. */
export const CAST_FIELDS: readonly CastKey[] = ['role', 'age', 'intro', 'appearance', 'goal', 'secret', 'relations'];

/** The metadata fields of a cast card. */
export const CAST_HIDDEN: readonly CastKey[] = Object.keys(CARD_METADATA) as (keyof typeof CARD_METADATA)[];

/** Usual roles, in picker order. */
export const CAST_ROLES = ['주인공', '주연', '조연', '빌런', '조력자', '엑스트라'] as const;

/** Colour roles of relation lines, resolved to theme colours by the screens. */
export const CAST_COLORS = ['ink', 'brand', 'accent', 'secondary', 'deepBrand', 'deepAccent'] as const;

/** A colour role of a relation line. */
export type CastColor = (typeof CAST_COLORS)[number];

/** Reads a cast body; undefined when the body is not a cast. */
export function parseCast(body: string): CardDocument | undefined {
  return parseCardDocument(body, 'cast');
}

/** Writes a cast body. */
export function serializeCast(doc: CardDocument): string {
  return serializeCardDocument(doc, 'cast');
}

/** Markdown of a cast body for export and plain text; other bodies are returned unchanged. */
export function castMarkdown(body: string): string {
  const doc = parseCast(body);
  return doc ? cardsMarkdown(doc) : body;
}

/** The card's portrait when it is an acceptable image data URL. */
export const castPhoto: (card: Card) => string | undefined = cardPhoto;

/** A new, empty cast card with a fresh id. */
export function newCastCard(): Card {
  return { id: crypto.randomUUID(), name: '', values: new Map() };
}
