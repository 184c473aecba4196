import type { DocumentSummary } from '@/content';
import type { DocumentRecord } from '@/records';
import { coverUriOf } from '../bookCoverUri';
import { type HomeContent, type HomeDocument, buildHomeContent } from '../homeContent';
import {
  type LibraryLoadServices, type LibraryRepository, checkQueryActivity, defaultLibraryLoadServices, readBookLocks, readPresentations,
} from '../loadHome';

/** A listed document, merged with the stored document when it was asked for by id. */
export type ReadingDocument = HomeDocument & Partial<DocumentRecord>;

/** What the book screen, the reading view and the book picker read. */
export interface ReadingData extends HomeContent {
  readonly documents: ReadingDocument[];
  /** Book id to description ("" when none). */
  readonly descriptions: Readonly<Record<string, string>>;
}

/** The services of a reading load; the cover URL of a book when one is asked for. */
export interface ReadingLoadServices extends LibraryLoadServices {
  coverUri(repository: LibraryRepository, coverAttachmentId: string): Promise<string | undefined>;
}

/** The application's services of a reading load. */
export const defaultReadingLoadServices: ReadingLoadServices = { ...defaultLibraryLoadServices, coverUri: coverUriOf };

/**
 * The library as the book screen reads it: all books, the document summaries (one book's when `bookId`
 * is given, or the book of `documentId` when only that is given; none for the book picker), the book
 * locks, the given book's cover URL and every description; a listed `documentId` is merged with the full
 * stored document. Cancellation ends it between steps.
 */
export async function loadReading(
  getRepository: () => Promise<LibraryRepository>,
  bookPicker: boolean,
  documentId: string | undefined,
  signal: AbortSignal,
  bookId?: string,
  services: ReadingLoadServices = defaultReadingLoadServices,
): Promise<ReadingData> {
  checkQueryActivity(signal);
  const repository = await getRepository();
  checkQueryActivity(signal);
  const books = await repository.listBooks();
  checkQueryActivity(signal);
  // A document read on its own needs its book's documents (its neighbours), not the library's.
  let full: DocumentRecord | undefined;
  let listed = bookId;
  if (!bookPicker && listed === undefined && documentId !== undefined) {
    full = await repository.getDocument(documentId);
    checkQueryActivity(signal);
    listed = full?.bookId;
  }
  const summaries: DocumentSummary[] = bookPicker || (listed === undefined && documentId !== undefined)
    ? []
    : await repository.listDocumentSummaries(listed);
  checkQueryActivity(signal);
  const locks = await readBookLocks(services.locks);
  checkQueryActivity(signal);
  const presentations = await readPresentations(books.map((book) => book.id), services.preferences);
  checkQueryActivity(signal);
  const covers: Record<string, string> = {};
  const book = bookId === undefined ? undefined : books.find((candidate) => candidate.id === bookId);
  if (book?.coverAttachmentId !== undefined) {
    const uri = await services.coverUri(repository, book.coverAttachmentId).catch(() => undefined);
    if (uri !== undefined) covers[book.id] = uri;
    checkQueryActivity(signal);
  }
  const content = buildHomeContent({ books, documents: summaries, presentations, covers, ...locks });
  let documents: ReadingDocument[] = content.documents;
  if (documentId !== undefined && documents.some((document) => document.id === documentId)) {
    full ??= await repository.getDocument(documentId);
    checkQueryActivity(signal);
    if (full !== undefined) documents = documents.map((document) => (document.id === documentId ? { ...document, ...full } : document));
  }
  const descriptions = Object.fromEntries(books.map((entry) => [entry.id, entry.description ?? '']));
  return { ...content, documents, descriptions };
}
