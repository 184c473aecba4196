import type { SqliteContentStore } from '@/content';
import { bookPassword } from '@/security';
import { preferencesStorage } from '@/storage';
import type { StringStore } from '@/storage/stringStore';
import { checkQueryActivity } from '@/sync/context/useConnectedBook';
import { type BookPresentation, type HomeContent, buildHomeContent } from './homeContent';
import { type RecentDays, isRecentDays } from './recentDocuments';

export { checkQueryActivity };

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
  'listBooks' | 'listDocumentSummaries' | 'getUserPreferences' | 'getBook' | 'getDocument' | 'getAttachmentContent'>;

/** Which books have a PIN and which of them are open in this session. */
export interface BookLockReader {
  protectedBookIds(): Promise<string[]>;
  isUnlocked(bookId: string): boolean;
}

/** The device services a library load reads besides the content store. */
export interface LibraryLoadServices {
  readonly locks: BookLockReader;
  readonly preferences: StringStore;
}

/** The application's book locks and preference storage. */
export const defaultLibraryLoadServices: LibraryLoadServices = { locks: bookPassword, preferences: preferencesStorage };

/** What `loadHome` answers. */
export interface HomeData extends HomeContent {
  readonly activityTimeZone: string;
  readonly recentDays: RecentDays;
}

/** True when the platform accepts `zone` as a time zone name. */
export function isTimeZone(zone: unknown): zone is string {
  if (typeof zone !== 'string' || zone === '') return false;
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/** The zone days of activity are counted in: the preferred one when valid, else the device's, else "UTC". */
export function resolveActivityTimeZone(preferred?: string): string {
  if (isTimeZone(preferred)) return preferred;
  const device = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return isTimeZone(device) ? device : 'UTC';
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

/**
 * The home's content: books, document summaries and book locks, then each book's presentation, then the
 * recent days and activity zone. Between steps a cancelled signal ends the load with an "AbortError".
 */
export async function loadHome(
  getRepository: () => Promise<LibraryRepository>,
  signal: AbortSignal,
  services: LibraryLoadServices = defaultLibraryLoadServices,
): Promise<HomeData> {
  checkQueryActivity(signal);
  const repository = await getRepository();
  checkQueryActivity(signal);
  const books = await repository.listBooks();
  checkQueryActivity(signal);
  const documents = await repository.listDocumentSummaries();
  checkQueryActivity(signal);
  const locks = await readBookLocks(services.locks);
  checkQueryActivity(signal);
  const presentations = await readPresentations(books.map((book) => book.id), services.preferences);
  checkQueryActivity(signal);
  const { recentDays, activityTimeZone } = await readRecentDays(repository, services.preferences, signal);
  checkQueryActivity(signal);
  return { activityTimeZone, recentDays, ...buildHomeContent({ books, documents, presentations, ...locks }) };
}
