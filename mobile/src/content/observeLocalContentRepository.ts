import { wrapOperations } from './wrapOperations';

/** The operations of the content store whose success changes the library. */
export const LOCAL_CONTENT_WRITES = [
  'saveUserPreferences', 'saveBook', 'saveChapterPlan', 'saveDocument', 'saveDocumentChange', 'saveEditorV2Draft', 'archiveManuscript',
  'moveDocument', 'deleteBook', 'deleteDocument', 'restoreBook', 'restoreDocument', 'purgeExpiredTrash',
  'extendTrashRetention', 'saveAttachment',
] as const;

/** One of the operations that change the library. */
export type LocalContentWrite = (typeof LOCAL_CONTENT_WRITES)[number];

/** What a subscriber hears after a successful write: the operation and, for book operations, the book. */
export interface LocalContentChange {
  method: LocalContentWrite;
  bookId?: string;
}

const WRITES: ReadonlySet<string> = new Set(LOCAL_CONTENT_WRITES);

// The book a write concerns: the saved book's id, or the id the book operations take first.
function bookIdOf(method: string, args: readonly unknown[]): string | undefined {
  const [first] = args;
  if (method === 'saveBook') {
    const id = typeof first === 'object' && first !== null ? (first as { id?: unknown }).id : undefined;
    return typeof id === 'string' ? id : undefined;
  }
  if (method === 'deleteBook' || method === 'restoreBook' || method === 'saveChapterPlan') {
    return typeof first === 'string' ? first : undefined;
  }
  return undefined;
}

/**
 * Wraps a content repository so that every call passes through and `notify` hears each writing
 * operation that completed successfully; a failed write is raised as it was and notifies nobody.
 */
export function observeLocalContentRepository<T extends object>(repository: T, notify: (change: LocalContentChange) => void): T {
  return wrapOperations(repository, (name) => WRITES.has(name), (name, operation) => async (...args) => {
    const result = await operation(...args);
    const bookId = bookIdOf(name, args);
    notify(bookId === undefined ? { method: name as LocalContentWrite } : { method: name as LocalContentWrite, bookId });
    return result;
  });
}
