import { loadBookCoverUri } from '@/images/coverCache';

/** Reads a stored cover's bytes. */
export interface CoverContentReader {
  getAttachmentContent(contentHash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
}

/** The cover cache's URL of a stored cover (its attachment id is the cache key), or nothing when not stored. */
export function coverUriOf(repository: CoverContentReader, coverAttachmentId: string): Promise<string | undefined> {
  return loadBookCoverUri(coverAttachmentId, (hash) => repository.getAttachmentContent(hash));
}
