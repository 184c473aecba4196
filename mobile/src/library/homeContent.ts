import type { BookActivity, DocumentSummary } from '@/content';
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

/** The inputs of `buildHomeBooks`. */
export interface HomeBooksInput {
  readonly books: readonly Book[];
  /** Each book's count of live documents and newest time; a book without documents has none. */
  readonly activity: readonly BookActivity[];
  readonly presentations?: Readonly<Record<string, BookPresentation>>;
  readonly covers?: Readonly<Record<string, string>>;
  /** Books with a PIN. */
  readonly protectedBookIds: readonly string[];
}

/** The shelf's books: each with its activity time as `updatedAt`, its count, lock state and presentation. */
export function buildHomeBooks(input: HomeBooksInput): HomeBook[] {
  const protectedIds = new Set(input.protectedBookIds);
  const activity = new Map(input.activity.map((entry) => [entry.bookId, entry]));
  return input.books.map((book): HomeBook => {
    const own = activity.get(book.id);
    const time = bookActivityTime(book, own ? [own.latestUpdatedAt] : []);
    const coverUri = input.covers?.[book.id];
    return {
      ...book,
      updatedAt: Number.isFinite(time) ? new Date(time).toISOString() : book.updatedAt,
      documentCount: own?.documentCount ?? 0,
      locked: protectedIds.has(book.id),
      presentation: input.presentations?.[book.id] === 'list' ? 'list' : 'cover',
      ...(coverUri !== undefined ? { coverUri } : {}),
    };
  });
}

/**
 * The summaries of documents whose book is listed and not locked now, each with its book's title and cover,
 * newest first.
 */
export function homeDocuments(summaries: readonly DocumentSummary[], books: readonly HomeBook[], lockedBookIds: readonly string[] = []): HomeDocument[] {
  const byId = new Map(books.map((book) => [book.id, book]));
  const lockedIds = new Set(lockedBookIds);
  const documents: HomeDocument[] = [];
  for (const document of summaries) {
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
  return documents.sort(newestFirst);
}

// Each book's count and newest time among the given summaries.
function activityOf(documents: readonly DocumentSummary[]): BookActivity[] {
  const byBook = new Map<string, { documentCount: number; latestUpdatedAt: string }>();
  for (const document of documents) {
    const entry = byBook.get(document.bookId);
    if (entry === undefined) byBook.set(document.bookId, { documentCount: 1, latestUpdatedAt: document.updatedAt });
    else {
      entry.documentCount += 1;
      if (newestFirst(document, { updatedAt: entry.latestUpdatedAt }) < 0) entry.latestUpdatedAt = document.updatedAt;
    }
  }
  return [...byBook].map(([bookId, entry]) => ({ bookId, ...entry }));
}

/**
 * Joins books and the document summaries read with them (a book's, for the book screen): each book's
 * activity time and count among them; the documents of books that exist and are not locked now, newest
 * first; and the time of every document whose book exists.
 */
export function buildHomeContent(input: HomeContentInput): HomeContent {
  const bookIds = new Set(input.books.map((book) => book.id));
  const listed = input.documents.filter((document) => bookIds.has(document.bookId));
  const books = buildHomeBooks({ ...input, activity: activityOf(listed) });
  return {
    books,
    documents: homeDocuments(listed, books, input.lockedBookIds),
    activityDocuments: listed.map((document) => ({ updatedAt: document.updatedAt })),
  };
}
