import type { Attachment } from '@/records';
import { sha256Hex } from '@/storage/randomness';

/** The store operations that keep a cover image. */
export interface CoverImageStore {
  saveAttachment(bytes: Uint8Array, mimeType: string, time?: string): Promise<Attachment>;
  hasAttachmentContent(contentHash: string): Promise<boolean>;
  discardUnreferencedAttachment(contentHash: string, time?: string): Promise<void>;
}

/** A stored cover image: its hash, and whether this store call added it (it was not stored before). */
export interface StoredCover {
  readonly hash: string;
  readonly added: boolean;
}

/** Stores a cover image as an attachment and tells whether it was new. */
export async function storeCoverImage(store: CoverImageStore, image: { bytes: Uint8Array; mimeType: string }, time?: string): Promise<StoredCover> {
  const existed = await store.hasAttachmentContent(await sha256Hex(image.bytes));
  const attachment = await store.saveAttachment(image.bytes, image.mimeType, time);
  return { hash: attachment.contentHash, added: !existed };
}

/**
 * Undoes `storeCoverImage` after the book save that should have referred to it failed: an image this call
 * added is discarded; one stored before, or referenced meanwhile, stays.
 */
export async function abandonCoverImage(store: CoverImageStore, cover: StoredCover | undefined): Promise<void> {
  if (cover?.added) await store.discardUnreferencedAttachment(cover.hash).catch(() => undefined);
}
