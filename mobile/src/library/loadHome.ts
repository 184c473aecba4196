import type { DocumentQuery, DocumentTime, SqliteContentStore } from '@/content';
import { bookPassword } from '@/security';
import { preferencesStorage } from '@/storage';
import type { StringStore } from '@/storage/stringStore';
import { checkQueryActivity } from '@/sync/context/useConnectedBook';
import { resolveActivityTimeZone } from './activityZone';
import { loadActivityTimes } from './home/widgets/activityTimes';
import { type BookPresentation, type HomeBook, type HomeDocument, buildHomeBooks, homeDocuments } from './homeContent';
import { type RecentDays, isRecentDays, recentWindow } from './recentDocuments';

export { checkQueryActivity };
export { isTimeZone, resolveActivityTimeZone } from './activityZone';

/** Preference of a book's shelf presentation; "list" means list, anything else cover. */
export const bookPresentationKey = (bookId: string) => `home.book-presentation.${bookId}`;
/** Preference of how many days count as recent on this device. */
export const RECENT_DAYS_KEY = 'writing.recent-days';
/** Preference telling whether the recent days come from the account's settings ("true" or "false"). */
export const RECENT_DAYS_SYNC_KEY = 'writing.recent-days.account-sync';
/** Recent days when nothing valid is stored. */
export const DEFAULT_RECENT_DAYS: RecentDays = 3;

/** The content store reads of the library screens. */
export type LibraryRepository = Pick<SqliteContentStore,
  'listBooks' | 'listDocumentSummaries' | 'getUserPreferences' | 'getBook' | 'getDocument' | 'getAttachmentContent'
  | 'listBookActivity' | 'listDocumentPage' | 'countDocuments' | 'listDocumentTimes' | 'listDocumentIds'>;

/** Which books have a PIN and which of them are open in this session. */
export interface BookLockReader {
  protectedBookIds(): Promise<string[]>;
  isUnlocked(bookId: string): boolean;
}

/** The device services a library load reads besides the content store. */
export interface LibraryLoadServices {
  readonly locks: BookLockReader;
  readonly preferences: StringStore;
  /** The time recent writing is counted back from; the device's clock by default. */
  readonly now?: () => Date;
}

/** The application's book locks and preference storage. */
export const defaultLibraryLoadServices: LibraryLoadServices = { locks: bookPassword, preferences: preferencesStorage };

/** Recent documents the home reads: the three it lists (the first is also the continue card); it counts the rest. */
export const HOME_RECENT_ROWS = 3;

/**
 * What `loadHome` answers: only what the home shows. Every book (the shelf) with its count and activity
 * time; the newest recent documents of open books and how many there are; how many documents the books
 * hold; and the times the activity widget counts (this month's and the streak's before it).
 */
export interface HomeData {
  readonly activityTimeZone: string;
  readonly recentDays: RecentDays;
  readonly books: HomeBook[];
  /** At most `HOME_RECENT_ROWS` recent documents of books that are not locked now, newest first. */
  readonly recent: HomeDocument[];
  /** How many recent documents of books that are not locked now there are. */
  readonly recentCount: number;
  /** The books that were not locked when the home was read: whose writing it lists and exports. */
  readonly openBookIds: string[];
  /** How many documents every existing book holds, locked or not. */
  readonly documentCount: number;
  /** The documents' times of this month in the activity zone, and of the days of the streak before it. */
  readonly activity: DocumentTime[];
}

/** Each book's stored presentation. */
export async function readPresentations(
  bookIds: readonly string[],
  preferences: StringStore,
): Promise<Record<string, BookPresentation>> {
  const values = await Promise.all(bookIds.map((id) => preferences.get(bookPresentationKey(id))));
  return Object.fromEntries(bookIds.map((id, index) => [id, values[index] === 'list' ? 'list' : 'cover']));
}

/** The ids of books with a PIN, and of those among them that are locked now. */
export async function readBookLocks(locks: BookLockReader): Promise<{ protectedBookIds: string[]; lockedBookIds: string[] }> {
  const protectedBookIds = await locks.protectedBookIds();
  return { protectedBookIds, lockedBookIds: protectedBookIds.filter((id) => !locks.isUnlocked(id)) };
}

// The account's choice of recent days wins while it is shared, and is remembered on the device.
async function readRecentDays(repository: LibraryRepository, preferences: StringStore, signal: AbortSignal) {
  const stored = await preferences.get(RECENT_DAYS_KEY);
  checkQueryActivity(signal);
  const account = await repository.getUserPreferences();
  checkQueryActivity(signal);
  let days = stored === null ? Number.NaN : Number(stored);
  if (account.recentDaysSyncEnabled && account.recentDays !== undefined) {
    days = account.recentDays;
    await preferences.set(RECENT_DAYS_KEY, String(days));
  }
  await preferences.set(RECENT_DAYS_SYNC_KEY, account.recentDaysSyncEnabled ? 'true' : 'false');
  return { recentDays: isRecentDays(days) ? days : DEFAULT_RECENT_DAYS, activityTimeZone: resolveActivityTimeZone(account.activityTimeZone) };
}

/** The books of the shelf: each listed book with its count, activity time, lock state and presentation. */
export async function loadHomeBooks(
  repository: LibraryRepository,
  signal: AbortSignal,
  services: LibraryLoadServices,
): Promise<{ books: HomeBook[]; protectedBookIds: string[]; lockedBookIds: string[] }> {
  const books = await repository.listBooks();
  checkQueryActivity(signal);
  const activity = await repository.listBookActivity();
  checkQueryActivity(signal);
  const locks = await readBookLocks(services.locks);
  checkQueryActivity(signal);
  const presentations = await readPresentations(books.map((book) => book.id), services.preferences);
  checkQueryActivity(signal);
  return { books: buildHomeBooks({ books, activity, presentations, protectedBookIds: locks.protectedBookIds }), ...locks };
}

/** What the recent lists of the home and the recent-writing screen read first. */
export interface RecentReading {
  readonly books: HomeBook[];
  readonly recentDays: RecentDays;
  readonly activityTimeZone: string;
  readonly now: Date;
  /** The books not locked now. */
  readonly openBookIds: string[];
  /** The recent documents of those books. */
  readonly recentQuery: DocumentQuery;
}

/** The books, the recent days and activity zone, and the recent documents' query at the load's time. */
export async function readRecentContext(
  repository: LibraryRepository,
  signal: AbortSignal,
  services: LibraryLoadServices,
): Promise<RecentReading> {
  const { books, lockedBookIds } = await loadHomeBooks(repository, signal, services);
  const { recentDays, activityTimeZone } = await readRecentDays(repository, services.preferences, signal);
  checkQueryActivity(signal);
  const now = services.now?.() ?? new Date();
  const locked = new Set(lockedBookIds);
  const openBookIds = books.filter((book) => !locked.has(book.id)).map((book) => book.id);
  return { books, recentDays, activityTimeZone, now, openBookIds, recentQuery: { bookIds: openBookIds, ...recentWindow(recentDays, now) } };
}

/** One page (from the newest) of recent documents of open books, and how many there are in all. */
export async function readRecentPage(
  repository: LibraryRepository,
  signal: AbortSignal,
  context: RecentReading,
  limit: number,
): Promise<{ documents: HomeDocument[]; total: number }> {
  const summaries = await repository.listDocumentPage(context.recentQuery, { limit });
  checkQueryActivity(signal);
  const total = summaries.length < limit ? summaries.length : await repository.countDocuments(context.recentQuery);
  checkQueryActivity(signal);
  return { documents: homeDocuments(summaries, context.books), total };
}

/**
 * The home's content, read by index so that it costs the same in any library: the books with their counts,
 * the book locks and presentations, the recent days and activity zone, then the newest recent documents,
 * their count and the activity times. Between steps a cancelled signal ends the load with an "AbortError".
 */
export async function loadHome(
  getRepository: () => Promise<LibraryRepository>,
  signal: AbortSignal,
  services: LibraryLoadServices = defaultLibraryLoadServices,
): Promise<HomeData> {
  checkQueryActivity(signal);
  const repository = await getRepository();
  checkQueryActivity(signal);
  const context = await readRecentContext(repository, signal, services);
  const { books, recentDays, activityTimeZone, now, openBookIds } = context;
  const recent = await readRecentPage(repository, signal, context, HOME_RECENT_ROWS);
  const activity = await loadActivityTimes(repository, books.map((book) => book.id), now, activityTimeZone);
  checkQueryActivity(signal);
  return {
    activityTimeZone,
    recentDays,
    books,
    recent: recent.documents,
    recentCount: recent.total,
    openBookIds,
    documentCount: books.reduce((sum, book) => sum + book.documentCount, 0),
    activity,
  };
}
