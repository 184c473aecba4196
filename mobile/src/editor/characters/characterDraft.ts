import { normalizeCharacterAlias } from '@/editor/renderer';
import { type Book, type BookCharacter, type CharacterCrop, aliasKey, assertBookCharacters, isValidAlias, nextDocumentTimestamp } from '@/records';

/** Why a character could not be saved; the message key is "editor.characters.errors." and the code. */
export type CharacterErrorCode = 'required' | 'invalidAlias' | 'duplicateAlias' | 'bookMissing' | 'missing' | 'saveFailed';

/** A failure of a character save or delete, carrying its code. */
export class CharacterError extends Error {
  constructor(readonly code: CharacterErrorCode) {
    super(code);
    this.name = 'CharacterError';
  }
}

/** The code of any failure: its own when it is a character error, else "saveFailed". */
export const characterErrorCode = (error: unknown): CharacterErrorCode => (error instanceof CharacterError ? error.code : 'saveFailed');

/** Longest character name, in UTF-16 units as the book record counts it. */
const MAX_NAME = 80;

/** The store operations characters are kept with. */
export interface CharacterStore {
  getBook(bookId: string): Promise<Book | undefined>;
  saveBook(book: Book): Promise<void>;
  saveAttachment(bytes: Uint8Array, mimeType: string): Promise<{ contentHash: string }>;
}

/** What the composer saves: the fields typed, whether it edits, and the picture chosen or removed. */
export interface CharacterDraftInput {
  readonly id: string;
  readonly name: string;
  readonly alias: string;
  readonly editing: boolean;
  readonly image?: { readonly bytes: Uint8Array; readonly mimeType: string };
  readonly removeImage: boolean;
  readonly crop?: CharacterCrop;
}

/** The error code of a name and alias against the book's other characters, or undefined when they may be saved. */
export function validateCharacterDraft(name: string, alias: string, characters: readonly BookCharacter[], id: string): CharacterErrorCode | undefined {
  const normalized = normalizeCharacterAlias(alias);
  const trimmed = name.trim();
  if (trimmed === '' || normalized === '') return 'required';
  if (trimmed.length > MAX_NAME || !isValidAlias(normalized)) return 'invalidAlias';
  const key = aliasKey(normalized);
  const taken = characters.some((character) => character.id !== id
    && [character.alias, ...(character.previousAliases ?? [])].some((used) => aliasKey(used) === key));
  return taken ? 'duplicateAlias' : undefined;
}

async function readBook(store: CharacterStore, bookId: string): Promise<Book> {
  const book = await store.getBook(bookId);
  if (book === undefined) throw new CharacterError('bookMissing');
  return book;
}

function checked(name: string, alias: string, characters: readonly BookCharacter[], id: string): void {
  const code = validateCharacterDraft(name, alias, characters, id);
  if (code !== undefined) throw new CharacterError(code);
}

/**
 * Adds or replaces a character of the book. A new picture is stored first; the book is then read again,
 * so a character removed meanwhile fails with "missing" and an alias taken meanwhile with "duplicateAlias".
 */
export async function saveBookCharacter(store: CharacterStore, bookId: string, draft: CharacterDraftInput): Promise<BookCharacter> {
  checked(draft.name, draft.alias, (await readBook(store, bookId)).characters ?? [], draft.id);
  const stored = draft.image ? await store.saveAttachment(draft.image.bytes, draft.image.mimeType) : undefined;
  const book = await readBook(store, bookId);
  const characters = book.characters ?? [];
  const existing = characters.find((character) => character.id === draft.id);
  if (draft.editing && existing === undefined) throw new CharacterError('missing');
  checked(draft.name, draft.alias, characters, draft.id);

  const alias = normalizeCharacterAlias(draft.alias);
  const illustration = stored?.contentHash ?? (draft.removeImage ? undefined : existing?.illustrationAttachmentId);
  const previousAliases: string[] = [];
  for (const used of [...(existing?.previousAliases ?? []), ...(existing ? [existing.alias] : [])]) {
    if (aliasKey(used) !== aliasKey(alias) && !previousAliases.some((kept) => aliasKey(kept) === aliasKey(used))) previousAliases.push(used);
  }
  const character: BookCharacter = {
    id: draft.id,
    name: draft.name.trim(),
    alias,
    ...(previousAliases.length > 0 ? { previousAliases } : {}),
    ...(illustration !== undefined ? { illustrationAttachmentId: illustration, ...(draft.crop !== undefined ? { illustrationCrop: draft.crop } : {}) } : {}),
  };
  const next = existing ? characters.map((kept) => (kept.id === draft.id ? character : kept)) : [...characters, character];
  try {
    assertBookCharacters(next);
  } catch {
    throw new CharacterError('saveFailed');
  }
  await store.saveBook({ ...book, characters: next, updatedAt: nextDocumentTimestamp(book.updatedAt) });
  return character;
}

/** Removes a character from the book; dialogue that names it keeps its text. */
export async function deleteBookCharacter(store: CharacterStore, bookId: string, id: string): Promise<void> {
  const book = await readBook(store, bookId);
  const characters = (book.characters ?? []).filter((character) => character.id !== id);
  await store.saveBook({ ...book, characters, updatedAt: nextDocumentTimestamp(book.updatedAt) });
}
