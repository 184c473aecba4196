import type { TransactionHandle } from '@/database';
import { restoredBookPayload, restoredDocumentPayload } from '@/records';
import { check, isRecord } from '@/records/checks';
import { SYNC_KINDS } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import type { OpenDocuments } from './openDocumentCache';
import { writeContentRecord, readContentRecord } from './recordWrite';
import { currentTime, daysAfter, isoTime } from './storeTimes';

/** A trashed book or document as the trash screen lists it. */
export interface TrashItem {
  readonly id: string;
  readonly entityType: 'book' | 'document';
  readonly title: string;
  readonly deletedAt: string;
  readonly purgeAt: string | null;
  /** A document's book id. */
  readonly bookId?: string;
  /** A book's trashed documents. */
  readonly children?: TrashItem[];
  /** A document's book title, when the book row exists. */
  readonly bookTitle?: string;
  /** True when the document's book row is missing or trashed. */
  readonly restoreBlocked?: true;
}

interface TrashedDocumentRow {
  id: string;
  book_id: string;
  title: string;
  deleted_at: string;
  purge_at: string | null;
  book_title: string | null;
  book_deleted_at: string | null;
  [column: string]: string | null;
}

function documentItem(row: TrashedDocumentRow): TrashItem {
  const blocked = row.book_title === null || row.book_deleted_at !== null;
  return {
    id: row.id,
    entityType: 'document',
    title: row.title,
    deletedAt: row.deleted_at,
    purgeAt: row.purge_at,
    bookId: row.book_id,
    ...(row.book_title !== null ? { bookTitle: row.book_title } : {}),
    ...(blocked ? { restoreBlocked: true as const } : {}),
  };
}

/**
 * Every trashed book with its trashed documents, and every trashed document whose book is not in the
 * trash; each level ordered by deletion time, newest first.
 */
export async function listTrash(context: ContentStoreContext): Promise<TrashItem[]> {
  const { database } = context;
  const books = await database.getAllAsync<{ id: string; title: string; deleted_at: string; purge_at: string | null }>(
    'SELECT id, title, deleted_at, purge_at FROM books WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC, id',
  );
  const documents = await database.getAllAsync<TrashedDocumentRow>(
    `SELECT d.id, d.book_id, d.title, d.deleted_at, d.purge_at, b.title AS book_title, b.deleted_at AS book_deleted_at
     FROM documents d LEFT JOIN books b ON b.id = d.book_id
     WHERE d.deleted_at IS NOT NULL ORDER BY d.deleted_at DESC, d.id`,
  );
  const children = new Map<string, TrashItem[]>(books.map((book) => [book.id, []]));
  const items: TrashItem[] = [];
  for (const row of documents) {
    const item = documentItem(row);
    const siblings = row.book_deleted_at !== null ? children.get(row.book_id) : undefined;
    if (siblings !== undefined) siblings.push(item);
    else items.push(item);
  }
  for (const book of books) {
    items.push({
      id: book.id,
      entityType: 'book',
      title: book.title,
      deletedAt: book.deleted_at,
      purgeAt: book.purge_at,
      children: children.get(book.id) ?? [],
    });
  }
  // Books and top-level documents share one order; the sort is stable, so ties keep documents first.
  return items.sort((a, b) => (a.deletedAt < b.deletedAt ? 1 : a.deletedAt > b.deletedAt ? -1 : 0));
}

// Takes a row out of the trash at `now` and writes its live record with the given payload.
async function reviveRow(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  table: 'books' | 'documents',
  id: string,
  live: { createdAt: string; now: string; payload: Record<string, unknown> },
): Promise<void> {
  await transaction.runAsync(`UPDATE ${table} SET deleted_at = NULL, purge_at = NULL, updated_at = ? WHERE id = ?`, [live.now, id]);
  await writeContentRecord(transaction, context, {
    entityId: id,
    entityType: table === 'books' ? SYNC_KINDS.book : SYNC_KINDS.document,
    createdAt: live.createdAt,
    updatedAt: live.now,
    payload: { ...live.payload },
  });
}

interface TrashedDocumentFields {
  book_id: string;
  title: string;
  body: string;
  created_at: string;
  [column: string]: string;
}

// The payload of a document the replica has no record of, rebuilt from its row and image rows.
async function rebuiltDocumentPayload(
  transaction: TransactionHandle,
  documentId: string,
  row: TrashedDocumentFields,
): Promise<Record<string, unknown>> {
  const images = await transaction.getAllAsync<{ content_hash: string }>(
    'SELECT content_hash FROM document_attachments WHERE document_id = ? ORDER BY position',
    [documentId],
  );
  return {
    ...restoredDocumentPayload({
      id: documentId,
      bookId: row.book_id,
      title: row.title,
      body: row.body,
      imageAttachmentIds: images.map((image) => image.content_hash),
      createdAt: row.created_at,
      updatedAt: row.created_at,
    }),
  };
}

async function restoreDocumentRow(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
  now: string,
): Promise<void> {
  const row = await transaction.getFirstAsync<TrashedDocumentFields>(
    'SELECT book_id, title, body, created_at FROM documents WHERE id = ? AND deleted_at IS NOT NULL',
    [documentId],
  );
  check(row !== undefined, 'Document does not exist in trash');
  const stored = await readContentRecord(transaction, context, documentId);
  const storedPayload = stored?.entity.payload;
  const payload = isRecord(storedPayload) ? storedPayload : await rebuiltDocumentPayload(transaction, documentId, row);
  await reviveRow(transaction, context, 'documents', documentId, {
    createdAt: stored?.entity.createdAt ?? row.created_at,
    now,
    payload,
  });
  await transaction.runAsync('UPDATE document_blocks SET deleted_at = NULL WHERE id = ?', [`legacy:${documentId}`]);
}

/** Brings a trashed document back; its book must be live. */
export async function restoreDocument(context: ContentStoreContext, open: OpenDocuments, documentId: string): Promise<void> {
  const now = currentTime();
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const restorable = await transaction.getFirstAsync(
      `SELECT 1 AS found FROM documents d JOIN books b ON b.id = d.book_id AND b.deleted_at IS NULL
       WHERE d.id = ? AND d.deleted_at IS NOT NULL`,
      [documentId],
    );
    check(restorable !== undefined, 'Document cannot be restored until its book is restored');
    await restoreDocumentRow(transaction, context, documentId, now);
  });
  open.cache.delete(documentId);
}

/** Brings a trashed book back with one time, then every trashed document of it, also those deleted on their own before. */
export async function restoreBook(context: ContentStoreContext, bookId: string): Promise<void> {
  const now = currentTime();
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const row = await transaction.getFirstAsync<{ title: string; description: string; cover_attachment_id: string | null; created_at: string }>(
      'SELECT title, description, cover_attachment_id, created_at FROM books WHERE id = ? AND deleted_at IS NOT NULL',
      [bookId],
    );
    check(row !== undefined, 'Book does not exist in trash');
    const stored = await readContentRecord(transaction, context, bookId);
    const storedPayload = stored?.entity.payload;
    const payload = isRecord(storedPayload)
      ? storedPayload
      : restoredBookPayload({
        id: bookId,
        title: row.title,
        description: row.description,
        ...(row.cover_attachment_id !== null ? { coverAttachmentId: row.cover_attachment_id } : {}),
        createdAt: row.created_at,
        updatedAt: now,
      });
    await reviveRow(transaction, context, 'books', bookId, {
      createdAt: stored?.entity.createdAt ?? row.created_at,
      now,
      payload: { ...payload },
    });
    const documents = await transaction.getAllAsync<{ id: string }>(
      'SELECT id FROM documents WHERE book_id = ? AND deleted_at IS NOT NULL ORDER BY id',
      [bookId],
    );
    for (const { id } of documents) await restoreDocumentRow(transaction, context, id, now);
  });
}

/**
 * Removes the trashed rows whose purge time is at or before the cut-off: image rows of documents, then
 * documents (their satellites go with them), then books. Deletion records stay for the other devices.
 */
export async function purgeExpiredTrash(context: ContentStoreContext, cutoff: string): Promise<void> {
  const until = isoTime(cutoff);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      `DELETE FROM document_attachments
       WHERE document_id IN (SELECT id FROM documents WHERE purge_at IS NOT NULL AND purge_at <= ?)`,
      [until],
    );
    await transaction.runAsync('DELETE FROM documents WHERE purge_at IS NOT NULL AND purge_at <= ?', [until]);
    await transaction.runAsync('DELETE FROM books WHERE purge_at IS NOT NULL AND purge_at <= ?', [until]);
  });
}

/**
 * Gives every trashed item at least `days` days in the trash counted from its deletion, never counted
 * from `now`: a library opened every few weeks would otherwise push its purge times out for ever. A
 * deletion time that does not parse, or lies after `now`, counts as `now`. A later purge time is never
 * shortened.
 */
export async function extendTrashRetention(
  context: ContentStoreContext,
  days: number,
  now: string = currentTime(),
): Promise<void> {
  const latest = daysAfter(now, days);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    for (const table of ['books', 'documents'] as const) {
      // Few rows are in the trash: told so, SQLite finds them by the index on deletion times instead of
      // reading every document's row.
      const rows = await transaction.getAllAsync<{ id: string; deleted_at: string; purge_at: string | null }>(
        `SELECT id, deleted_at, purge_at FROM ${table} WHERE unlikely(deleted_at IS NOT NULL)`,
      );
      for (const row of rows) {
        const fromDeletion = Number.isFinite(Date.parse(row.deleted_at)) ? daysAfter(row.deleted_at, days) : latest;
        const purgeAt = fromDeletion < latest ? fromDeletion : latest;
        if (row.purge_at !== null && row.purge_at >= purgeAt) continue;
        await transaction.runAsync(`UPDATE ${table} SET purge_at = ? WHERE id = ?`, [purgeAt, row.id]);
      }
    }
  });
}
