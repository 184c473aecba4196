import type { TransactionHandle } from '@/database';
import { i18n } from '@/i18n';
import {
  type Book,
  type BookCharacter,
  type ChapterPlan,
  assertBook,
  assertBookCharacters,
  assertChapterPlan,
  bookPayload,
  nextDocumentTimestamp,
} from '@/records';
import { check, isRecord } from '@/records/checks';
import { SYNC_KINDS } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { readContentRecord, writeContentRecord } from './recordWrite';

interface BookRow {
  id: string;
  title: string;
  description: string;
  cover_attachment_id: string | null;
  created_at: string;
  updated_at: string;
  payload_json: string | null;
  [column: string]: string | null;
}

// Live books whose record in this replica is live too. The books lead ("CROSS JOIN"), each finding its
// record by key: led by the replica key, SQLite would walk every record of the replica, documents' bodies
// and all, to find the books'.
const LIVE_BOOKS_SQL = `
  SELECT b.id, b.title, b.description, b.cover_attachment_id, b.created_at, b.updated_at, r.payload_json
  FROM books b
  CROSS JOIN sync_records r ON r.replica_key = ? AND r.entity_id = b.id AND r.deleted_at IS NULL
  WHERE b.deleted_at IS NULL`;

function parsePayload(text: string | null): Record<string, unknown> {
  if (text === null) return {};
  const payload: unknown = JSON.parse(text);
  return isRecord(payload) ? payload : {};
}

function bookOfRow(row: BookRow, payload: Record<string, unknown>): Book {
  const { characters, chapterPlan } = payload;
  if (characters !== undefined) assertBookCharacters(characters);
  if (chapterPlan !== undefined) assertChapterPlan(chapterPlan);
  return {
    id: row.id,
    title: row.title,
    description: row.description,
    ...(row.cover_attachment_id !== null ? { coverAttachmentId: row.cover_attachment_id } : {}),
    ...(characters !== undefined ? { characters } : {}),
    ...(chapterPlan !== undefined ? { chapterPlan } : {}),
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** A live book whose record in this replica is live, with the characters and plan of that record (checked). */
export async function readBook(reader: TransactionHandle, context: ContentStoreContext, bookId: string): Promise<Book | undefined> {
  const row = await reader.getFirstAsync<BookRow>(`${LIVE_BOOKS_SQL} AND b.id = ?`, [context.replicaKey, bookId]);
  return row === undefined ? undefined : bookOfRow(row, parsePayload(row.payload_json));
}

/** Every such book, newest first; a book revived by deleted-book recovery is titled as recovered writing. */
export async function listBooks(reader: TransactionHandle, context: ContentStoreContext): Promise<Book[]> {
  const rows = await reader.getAllAsync<BookRow>(`${LIVE_BOOKS_SQL} ORDER BY b.updated_at DESC`, [context.replicaKey]);
  return rows.map((row) => {
    const payload = parsePayload(row.payload_json);
    const book = bookOfRow(row, payload);
    if (payload.recoveredFromBookId === undefined) return book;
    return { ...book, title: i18n.t('library.recoveredBookTitle', { title: book.title }) };
  });
}

async function hasAttachmentRow(reader: TransactionHandle, contentHash: string): Promise<boolean> {
  return (await reader.getFirstAsync('SELECT 1 AS found FROM attachments WHERE content_hash = ?', [contentHash])) !== undefined;
}

// Only images the save brings anew must exist: a stored cover or illustration may have been discarded since.
async function assertNewImagesExist(
  reader: TransactionHandle,
  book: Book,
  stored: Record<string, unknown>,
): Promise<void> {
  if (book.coverAttachmentId !== undefined && book.coverAttachmentId !== stored.coverAttachmentId) {
    check(await hasAttachmentRow(reader, book.coverAttachmentId), 'Book cover attachment does not exist');
  }
  const storedCharacters = Array.isArray(stored.characters) ? (stored.characters as unknown[]).filter(isRecord) : [];
  const unchanged = (character: BookCharacter) =>
    storedCharacters.some(
      (old) => old.id === character.id && old.illustrationAttachmentId === character.illustrationAttachmentId,
    );
  for (const character of book.characters ?? []) {
    const illustration = character.illustrationAttachmentId;
    if (illustration === undefined || unchanged(character)) continue;
    check(await hasAttachmentRow(reader, illustration), 'Character illustration does not exist');
  }
}

/**
 * Saves a book's row and record in one transaction, reviving a trashed one. A chapter plan already in
 * the stored record is kept: only `saveChapterPlan` replaces it.
 */
export async function saveBook(context: ContentStoreContext, book: Book): Promise<void> {
  assertBook(book);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const existing = await readContentRecord(transaction, context, book.id);
    const stored = isRecord(existing?.entity.payload) ? existing.entity.payload : {};
    const storedPlan = stored.chapterPlan as ChapterPlan | undefined;
    const { chapterPlan: _given, ...rest } = book;
    const chapterPlan = storedPlan ?? book.chapterPlan;
    const payload = bookPayload({ ...rest, ...(chapterPlan !== undefined ? { chapterPlan } : {}) });
    await assertNewImagesExist(transaction, book, stored);
    await transaction.runAsync(
      `INSERT INTO books (id, title, description, cover_attachment_id, created_at, updated_at, deleted_at, purge_at)
       VALUES (?, ?, ?, ?, ?, ?, NULL, NULL)
       ON CONFLICT (id) DO UPDATE SET title = excluded.title, description = excluded.description,
         cover_attachment_id = excluded.cover_attachment_id, updated_at = excluded.updated_at,
         deleted_at = NULL, purge_at = NULL`,
      [book.id, book.title, book.description ?? '', book.coverAttachmentId ?? null, book.createdAt, book.updatedAt],
    );
    await writeContentRecord(transaction, context, {
      entityId: book.id,
      entityType: SYNC_KINDS.book,
      createdAt: book.createdAt,
      updatedAt: book.updatedAt,
      payload: { ...payload },
    });
  });
}

/** Replaces (or adds, last) the chapter plan of a live book, moving its update time forward. */
export async function saveChapterPlan(context: ContentStoreContext, bookId: string, plan: ChapterPlan): Promise<void> {
  assertChapterPlan(plan);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const row = await transaction.getFirstAsync<{ created_at: string; updated_at: string }>(
      'SELECT created_at, updated_at FROM books WHERE id = ? AND deleted_at IS NULL',
      [bookId],
    );
    const existing = await readContentRecord(transaction, context, bookId);
    check(row !== undefined && existing !== undefined && existing.entity.deletedAt === undefined, 'Book does not exist');
    const updatedAt = nextDocumentTimestamp(row.updated_at);
    const stored = isRecord(existing.entity.payload) ? existing.entity.payload : {};
    await transaction.runAsync('UPDATE books SET updated_at = ? WHERE id = ?', [updatedAt, bookId]);
    await writeContentRecord(transaction, context, {
      entityId: bookId,
      entityType: SYNC_KINDS.book,
      createdAt: row.created_at,
      updatedAt,
      payload: { ...stored, chapterPlan: plan },
    });
  });
}
