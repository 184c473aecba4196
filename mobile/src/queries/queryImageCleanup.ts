import type { Query, QueryCache } from '@tanstack/react-query';

/** First key element of the attachment images of a document (a list of image URIs, one per slot). */
export const INLINE_ATTACHMENT_IMAGES_KEY = 'inline-attachment-images';
/** First key element of a document's thumbnail (one image URI). */
export const DOCUMENT_THUMBNAIL_KEY = 'document-thumbnail';

function uriOf(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (typeof value === 'object' && value !== null && typeof (value as { uri?: unknown }).uri === 'string') return (value as { uri: string }).uri;
  return null;
}

/** The image URIs a removed entry held that must be released: object URLs made for it ("blob:"), nothing else. */
export function releasableImageUris(query: Pick<Query, 'queryKey' | 'state'>): string[] {
  const data: unknown = query.state.data;
  let uris: (string | null)[] = [];
  if (query.queryKey[0] === INLINE_ATTACHMENT_IMAGES_KEY && Array.isArray(data)) uris = data.map(uriOf);
  else if (query.queryKey[0] === DOCUMENT_THUMBNAIL_KEY) uris = [uriOf(data)];
  // The page has no cache files: the only images it owns are object URLs; data URLs need no release.
  return uris.filter((uri): uri is string => uri !== null && uri.startsWith('blob:'));
}

/** Releases one image URI (revokes an object URL). */
export function releaseImageUri(uri: string): void {
  URL.revokeObjectURL(uri);
}

/** Releases the images of every image entry the cache removes; a failed release is ignored. Returns the unsubscribe. */
export function watchQueryImageCleanup(cache: QueryCache, release: (uri: string) => void = releaseImageUri): () => void {
  return cache.subscribe((event) => {
    if (event.type !== 'removed') return;
    for (const uri of releasableImageUris(event.query)) {
      try {
        release(uri);
      } catch {
        // Nothing more can be done for an image that cannot be released.
      }
    }
  });
}
