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

/**
 * Stores `document`'s content as a new document of its book, created now: the writer's version of a document
 * that was changed elsewhere, kept beside the other version instead of over it.
 */
export async function keepDocumentCopy(store: object, document: DocumentRecord, now: Date = new Date()): Promise<DocumentRecord> {
  const target = store as Partial<NewDocumentStore>;
  if (typeof target.saveDocument !== 'function') throw new Error('GUARDED_WRITE_UNAVAILABLE');
  const { blockLengths: _lengths, editorVersion: _version, ...fields } = document;
  const time = now.toISOString();
  const copy: DocumentRecord = { ...fields, id: createUuid(), createdAt: time, updatedAt: time };
  await target.saveDocument(copy);
  return copy;
}
