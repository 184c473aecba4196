import type { DocumentSummary } from '@/content';
import type { Book } from '@/records';
import { bookActivityTime } from './legacyTime';

/** How a book shows on the shelf: with its cover, or as a list icon. */
export type BookPresentation = 'cover' | 'list';

/** A book as the library screens show it: its activity time as `updatedAt`, its count and lock state. */
export interface HomeBook extends Book {
  readonly documentCount: number;
  /** The book has a PIN, whether or not it is unlocked now. */
  readonly locked: boolean;
  readonly presentation: BookPresentation;
  readonly coverUri?: string;
}

/** A document summary of an open book, with the book's title and cover. */
export interface HomeDocument extends DocumentSummary {
  readonly bookTitle: string;
  /** The book has a PIN (it is unlocked now, or the document would not be listed). */
  readonly bookProtected: boolean;
  readonly bookCoverAttachmentId?: string;
  readonly bookCoverUri?: string;
}

/** What the home shows: books, the documents of open books (newest first), and every document's time. */
export interface HomeContent {
  readonly books: HomeBook[];
  readonly documents: HomeDocument[];
  readonly activityDocuments: { readonly updatedAt: string }[];
}

/** The inputs of `buildHomeContent`. */
export interface HomeContentInput {
  readonly books: readonly Book[];
  readonly documents: readonly DocumentSummary[];
  readonly presentations?: Readonly<Record<string, BookPresentation>>;
  readonly covers?: Readonly<Record<string, string>>;
  /** Books with a PIN. */
  readonly protectedBookIds: readonly string[];
  /** Books with a PIN that are not unlocked now. */
  readonly lockedBookIds: readonly string[];
}

// Unparsable times sort last.
const timeOf = (value: string) => {
  const time = Date.parse(value);
  return Number.isFinite(time) ? time : Number.NEGATIVE_INFINITY;
};

/** Orders items by `updatedAt`, newest first. */
export const newestFirst = (a: { readonly updatedAt: string }, b: { readonly updatedAt: string }) =>
  timeOf(b.updatedAt) - timeOf(a.updatedAt) || 0;

/**
 * Joins books and document summaries: each book's activity time and count; the documents of books that
 * exist and are not locked now, newest first; and the time of every document whose book exists.
 */
export function buildHomeContent(input: HomeContentInput): HomeContent {
  const bookIds = new Set(input.books.map((book) => book.id));
  const protectedIds = new Set(input.protectedBookIds);
  const lockedIds = new Set(input.lockedBookIds);
  const timesByBook = new Map<string, string[]>();
  for (const document of input.documents) {
    if (!bookIds.has(document.bookId)) continue;
    const times = timesByBook.get(document.bookId);
    if (times) times.push(document.updatedAt);
    else timesByBook.set(document.bookId, [document.updatedAt]);
  }
  const books = input.books.map((book): HomeBook => {
    const times = timesByBook.get(book.id) ?? [];
    const activity = bookActivityTime(book, times);
    const coverUri = input.covers?.[book.id];
    return {
      ...book,
      updatedAt: Number.isFinite(activity) ? new Date(activity).toISOString() : book.updatedAt,
      documentCount: times.length,
      locked: protectedIds.has(book.id),
      presentation: input.presentations?.[book.id] === 'list' ? 'list' : 'cover',
      ...(coverUri !== undefined ? { coverUri } : {}),
    };
  });
  const byId = new Map(books.map((book) => [book.id, book]));
  const documents: HomeDocument[] = [];
  for (const document of input.documents) {
    const book = byId.get(document.bookId);
    if (book === undefined || lockedIds.has(book.id)) continue;
    documents.push({
      ...document,
      bookTitle: book.title,
      bookProtected: book.locked,
      ...(book.coverAttachmentId !== undefined ? { bookCoverAttachmentId: book.coverAttachmentId } : {}),
      ...(book.coverUri !== undefined ? { bookCoverUri: book.coverUri } : {}),
    });
  }
  documents.sort(newestFirst);
  const activityDocuments = input.documents.filter((document) => bookIds.has(document.bookId))
    .map((document) => ({ updatedAt: document.updatedAt }));
  return { books, documents, activityDocuments };
}
