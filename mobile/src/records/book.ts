import { check, hasNoDuplicates, isFilledText, isNonEmptyText, isRecord } from './checks';

/** Where and how much of a character's illustration is shown. */
export interface CharacterCrop {
  readonly zoom: number;
  readonly x: number;
  readonly y: number;
}

/** A character of a book; other fields of the editor's character model travel along unchanged. */
export interface BookCharacter {
  readonly id: string;
  readonly name: string;
  readonly alias: string;
  readonly previousAliases?: readonly string[];
  readonly illustrationAttachmentId?: string;
  readonly illustrationCrop?: CharacterCrop;
  readonly [field: string]: unknown;
}

/** Chapter order of a book and the chapters left unnumbered. */
export interface ChapterPlan {
  readonly order: readonly string[];
  readonly unnumbered: readonly string[];
}

/** A book as the content store takes and returns it. */
export interface Book {
  readonly id: string;
  readonly title: string;
  readonly description?: string;
  readonly coverAttachmentId?: string;
  readonly characters?: readonly BookCharacter[];
  readonly chapterPlan?: ChapterPlan;
  readonly createdAt: string;
  readonly updatedAt: string;
}

const MAX_CHARACTERS = 200;
const MAX_NAME_UNITS = 80;
const MAX_ILLUSTRATION_ID_UNITS = 128;
const MAX_ALIAS_CODE_POINTS = 40;

/** True for an alias: 1 to 40 code points, none of them white space, "(", ")" or ":". */
export function isValidAlias(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const chars = Array.from(value);
  return chars.length >= 1 && chars.length <= MAX_ALIAS_CODE_POINTS && chars.every((c) => !/[\s():]/u.test(c));
}

/** The form in which aliases are compared for uniqueness. */
export function aliasKey(alias: string): string {
  return alias.normalize('NFC').toLowerCase();
}

function validCharacterFields(character: Record<string, unknown>): boolean {
  const { id, name, alias, illustrationAttachmentId } = character;
  return (
    isNonEmptyText(id) &&
    isFilledText(name) &&
    name.length <= MAX_NAME_UNITS &&
    isValidAlias(alias) &&
    (illustrationAttachmentId === undefined ||
      (isNonEmptyText(illustrationAttachmentId) && illustrationAttachmentId.length <= MAX_ILLUSTRATION_ID_UNITS))
  );
}

function validCrop(crop: unknown): boolean {
  if (crop === undefined) return true;
  if (!isRecord(crop)) return false;
  const inRange = (value: unknown, low: number, high: number) =>
    typeof value === 'number' && Number.isFinite(value) && value >= low && value <= high;
  return inRange(crop.zoom, 1, 6) && inRange(crop.x, 0, 1) && inRange(crop.y, 0, 1);
}

/**
 * Checks a book's characters in list order: each character's fields, crop and previous aliases,
 * then the uniqueness of its id and of every alias it brings (registered as they are checked).
 */
export function assertBookCharacters(characters: unknown): asserts characters is BookCharacter[] {
  check(Array.isArray(characters) && characters.length <= MAX_CHARACTERS, 'Invalid book characters');
  const ids = new Set<string>();
  const aliases = new Set<string>();
  for (const character of characters as unknown[]) {
    check(isRecord(character) && validCharacterFields(character), 'Invalid book character');
    check(validCrop(character.illustrationCrop), 'Invalid character crop');
    const previous = character.previousAliases;
    check(
      previous === undefined || (Array.isArray(previous) && previous.every(isValidAlias)),
      'Invalid character previous aliases',
    );
    const id = character.id as string;
    check(!ids.has(id), 'Duplicate book character');
    ids.add(id);
    for (const alias of [character.alias as string, ...((previous as string[] | undefined) ?? [])]) {
      const key = aliasKey(alias);
      check(!aliases.has(key), 'Duplicate book character');
      aliases.add(key);
    }
  }
}

/** Checks a chapter plan: two lists of non-blank texts, each text once per list. */
export function assertChapterPlan(plan: unknown): asserts plan is ChapterPlan {
  const validList = (list: unknown) => Array.isArray(list) && list.every(isFilledText) && hasNoDuplicates(list);
  check(isRecord(plan) && validList(plan.order) && validList(plan.unnumbered), 'Invalid chapter plan');
}

/** Checks a book before it is written; the first broken rule throws. */
export function assertBook(book: Book): void {
  if (book.chapterPlan !== undefined) assertChapterPlan(book.chapterPlan);
  if (book.characters !== undefined) assertBookCharacters(book.characters);
  check(isFilledText(book.id), 'Book id is required');
  check(isFilledText(book.title), 'Book title is required');
  check(isNonEmptyText(book.createdAt) && isNonEmptyText(book.updatedAt), 'Book timestamps are required');
}

/** Payload of a "library.book/v1" record as a book save writes it (the key order feeds the content hash). */
export interface BookPayload {
  title?: string;
  description?: string;
  coverAttachmentId?: string;
  characters?: readonly BookCharacter[];
  chapterPlan?: ChapterPlan;
  recoveredFromBookId?: string;
}

/** Book payload of a save: title, description, then cover, characters and plan when set. */
export function bookPayload(book: Book): BookPayload {
  return {
    title: book.title,
    description: book.description ?? '',
    ...(book.coverAttachmentId !== undefined ? { coverAttachmentId: book.coverAttachmentId } : {}),
    ...(book.characters !== undefined ? { characters: book.characters } : {}),
    ...(book.chapterPlan !== undefined ? { chapterPlan: book.chapterPlan } : {}),
  };
}

/** Book payload of a move, which writes characters and plan first. */
export function movedBookPayload(book: Book): BookPayload {
  return {
    ...(book.characters !== undefined ? { characters: book.characters } : {}),
    ...(book.chapterPlan !== undefined ? { chapterPlan: book.chapterPlan } : {}),
    title: book.title,
    description: book.description ?? '',
    ...(book.coverAttachmentId !== undefined ? { coverAttachmentId: book.coverAttachmentId } : {}),
  };
}

/** Book payload rebuilt for a restore: title, description and cover only. */
export function restoredBookPayload(book: Book): BookPayload {
  return {
    title: book.title,
    description: book.description ?? '',
    ...(book.coverAttachmentId !== undefined ? { coverAttachmentId: book.coverAttachmentId } : {}),
  };
}

/** A payload revived by deleted-book recovery: the book's own id as an extra last key. */
export function recoveredBookPayload(payload: BookPayload, bookId: string): BookPayload {
  const { recoveredFromBookId: _previous, ...rest } = payload;
  return { ...rest, recoveredFromBookId: bookId };
}
