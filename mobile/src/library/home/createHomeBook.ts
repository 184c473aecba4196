import type { Book } from '@/records';
import { trackAnalytics } from '@/monitoring/analytics/analytics';
import { preferencesStorage } from '@/storage';
import { createUuid } from '@/storage/randomness';
import type { StringStore } from '@/storage/stringStore';
import { type CoverImageStore, type StoredCover, abandonCoverImage, storeCoverImage } from '../coverImage';
import { type BookPresentation } from '../homeContent';
import { bookPresentationKey } from '../loadHome';

/** The content store operations creating a book uses. */
export interface BookCreationStore extends CoverImageStore {
  saveBook(book: Book): Promise<void>;
}

/** A new book as the form gives it. */
export interface NewBookInput {
  readonly title: string;
  readonly subtitle: string;
  readonly presentation?: BookPresentation;
  readonly image?: { readonly bytes: Uint8Array; readonly mimeType: string };
}

/**
 * Creates a book: the trimmed title must not be empty ("empty-title"); the cover, if any, is stored as an
 * attachment whose hash becomes the cover; the presentation is remembered; the book is saved and
 * "book_created" recorded. When the save fails, a cover image this call added is discarded again (one that
 * was stored before stays) and the presentation is forgotten, so a failed creation leaves nothing behind.
 */
export async function createHomeBook(
  getRepository: () => Promise<BookCreationStore>,
  input: NewBookInput,
  preferences: StringStore = preferencesStorage,
): Promise<string> {
  const title = input.title.trim();
  if (title === '') throw new Error('empty-title');
  const repository = await getRepository();
  const id = createUuid();
  const now = new Date().toISOString();
  const cover: StoredCover | undefined = input.image ? await storeCoverImage(repository, input.image, now) : undefined;
  const presentationKey = bookPresentationKey(id);
  try {
    await preferences.set(presentationKey, input.presentation ?? 'cover');
    await repository.saveBook({
      id, title, description: input.subtitle.trim(), createdAt: now, updatedAt: now,
      ...(cover ? { coverAttachmentId: cover.hash } : {}),
    });
  } catch (failure) {
    await abandonCoverImage(repository, cover);
    await preferences.remove(presentationKey).catch(() => undefined);
    throw failure;
  }
  trackAnalytics('book_created');
  return id;
}
