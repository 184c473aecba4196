import type { SqliteContentStore } from '@/content';
import { releasePreparedImageCache, type PreparedImage } from '@/images/prepareImage';
import { abandonCoverImage, storeCoverImage, type StoredCover } from '../coverImage';
import type { BookLockReader } from '../loadHome';

/** Days a trashed item stays before it is purged, for deletions made on the library screens. */
export const TRASH_RETENTION_DAYS = 90;

/** The content store operations of the library screens. */
export type LibraryOperationsStore = Pick<SqliteContentStore,
  'getBook' | 'saveBook' | 'getDocument' | 'moveDocument' | 'deleteBook' | 'deleteDocument' | 'restoreDocument' | 'saveChapterPlan'
  | 'saveAttachment' | 'hasAttachmentContent' | 'discardUnreferencedAttachment'>;

/** Trashes a book with its documents, or a document, for 90 days. */
export async function removeToTrash(store: LibraryOperationsStore, kind: 'book' | 'document', id: string): Promise<void> {
  const now = new Date().toISOString();
  if (kind === 'book') await store.deleteBook(id, now, TRASH_RETENTION_DAYS);
  else await store.deleteDocument(id, now, TRASH_RETENTION_DAYS);
}

/** Saves a book's title and description, trimmed, as of now; a blank title changes nothing. */
export async function saveBookInfo(store: LibraryOperationsStore, bookId: string, title: string, description: string): Promise<void> {
  const trimmed = title.trim();
  if (trimmed === '') return;
  const book = await store.getBook(bookId);
  if (book === undefined) throw new Error('CONTENT_NOT_FOUND');
  await store.saveBook({ ...book, title: trimmed, description: description.trim(), updatedAt: new Date().toISOString() });
}

/**
 * Changes a book's cover: `reset` removes it; otherwise the picked image (nothing picked: no change) is
 * stored and becomes the cover. The picked preview is released in every case, and an image this change
 * added is discarded again when the book cannot be saved.
 */
export async function changeBookCover(
  store: LibraryOperationsStore,
  bookId: string,
  reset: boolean,
  pick: () => Promise<PreparedImage | undefined>,
): Promise<void> {
  const book = await store.getBook(bookId);
  if (book === undefined) throw new Error('CONTENT_NOT_FOUND');
  const now = new Date().toISOString();
  if (reset) {
    const { coverAttachmentId: _removed, ...rest } = book;
    await store.saveBook({ ...rest, updatedAt: now });
    return;
  }
  const image = await pick();
  if (image === undefined) return;
  let cover: StoredCover | undefined;
  try {
    cover = await storeCoverImage(store, image, now);
    await store.saveBook({ ...book, coverAttachmentId: cover.hash, updatedAt: now });
  } catch (failure) {
    await abandonCoverImage(store, cover);
    throw failure;
  } finally {
    releasePreparedImageCache(image.previewUri);
  }
}

/**
 * Moves a document into another book: "CONTENT_NOT_FOUND" when the document or the book is missing,
 * "BOOK_LOCKED" when the book has a PIN and is not unlocked now.
 */
export async function moveDocumentGuarded(store: LibraryOperationsStore, locks: BookLockReader, documentId: string, bookId: string): Promise<void> {
  const [document, book] = await Promise.all([store.getDocument(documentId), store.getBook(bookId)]);
  if (document === undefined || book === undefined) throw new Error('CONTENT_NOT_FOUND');
  if ((await locks.protectedBookIds()).includes(bookId) && !locks.isUnlocked(bookId)) throw new Error('BOOK_LOCKED');
  await store.moveDocument(documentId, bookId);
}
