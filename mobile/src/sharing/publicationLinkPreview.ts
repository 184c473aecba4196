// The link previews a publication carries: loaded once per address through the editor's link preview and
// cut to what a snapshot may hold, so re-publishing an edited document does not fetch every page again.
import { cutText, type LinkPreviewData, loadLinkPreview } from '@/editor/linkPreview';
import type { PublicLinkPreview } from './snapshotFormat';

/** Most previews kept; the oldest goes first. */
export const PUBLICATION_PREVIEW_CACHE_SIZE = 50;
const MAX_TITLE = 500;
const MAX_DESCRIPTION = 1000;
const MAX_IMAGE_URI = 150_000;

/** A preview as a snapshot holds it: title and description cut, a picture only when it is small enough. */
export function publicPreviewOf(preview: LinkPreviewData): PublicLinkPreview {
  return {
    url: preview.url,
    title: cutText(preview.title, MAX_TITLE),
    ...(preview.description !== undefined ? { description: cutText(preview.description, MAX_DESCRIPTION) } : {}),
    ...(preview.imageUri !== undefined && preview.imageUri.length <= MAX_IMAGE_URI ? { imageUri: preview.imageUri } : {}),
  };
}

/** A loader of publication previews over `load`, keeping the last 50 addresses; a failed load yields nothing. */
export function createPublicationLinkPreview(load: (url: string) => Promise<LinkPreviewData> = loadLinkPreview) {
  const entries = new Map<string, Promise<PublicLinkPreview | undefined>>();
  return (link: string): Promise<PublicLinkPreview | undefined> => {
    const known = entries.get(link);
    if (known !== undefined) return known;
    if (entries.size >= PUBLICATION_PREVIEW_CACHE_SIZE) entries.delete(entries.keys().next().value as string);
    const entry = load(link).then(publicPreviewOf, () => undefined);
    entries.set(link, entry);
    return entry;
  };
}

/** The page's publication preview loader. */
export const publicationLinkPreview = createPublicationLinkPreview();
