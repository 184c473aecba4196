import type { DocumentRecord } from '@/records';
import { createUuid } from '@/storage/randomness';

/** The store operations a new document needs: the book check and the save. */
export interface NewDocumentStore {
  getBook(bookId: string): Promise<unknown>;
  saveDocument(document: DocumentRecord): Promise<void>;
}

/** A new document of a book that is not stored yet: new id, the title, an empty body, created now. */
export function prepareDocument(bookId: string, title = '', now: Date = new Date()): DocumentRecord {
  const time = now.toISOString();
  return { id: createUuid(), bookId, title, body: '', imageAttachmentIds: [], createdAt: time, updatedAt: time };
}

/** Stores a new empty document in a book that exists ("BOOK_NOT_FOUND" otherwise) and answers it. */
export async function createDocument(store: NewDocumentStore, bookId: string, title = ''): Promise<DocumentRecord> {
  if ((await store.getBook(bookId)) === undefined) throw new Error('BOOK_NOT_FOUND');
  const document = prepareDocument(bookId, title);
  await store.saveDocument(document);
  return document;
}
