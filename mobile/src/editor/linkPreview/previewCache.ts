import { loadLinkPreview } from './loadLinkPreview';
import type { LinkPreviewData } from './parseLinkPreview';

/** How long a preview (or a failure) is kept, in ms. */
export const PREVIEW_CACHE_TTL_MS = 300_000;
/** How many previews are kept. */
export const PREVIEW_CACHE_SIZE = 4;

type Loader = (url: string) => Promise<LinkPreviewData>;

/** A bounded cache of preview requests by normalised address; failures are kept as "nothing" for the same time. */
export function createPreviewCache(load: Loader = loadLinkPreview, now: () => number = Date.now) {
  const entries = new Map<string, { expires: number; value: Promise<LinkPreviewData | undefined> }>();
  return {
    get(url: string): Promise<LinkPreviewData | undefined> {
      const hit = entries.get(url);
      if (hit !== undefined && hit.expires > now()) return hit.value;
      const value = load(url).catch(() => undefined);
      entries.delete(url);
      if (entries.size >= PREVIEW_CACHE_SIZE) entries.delete(entries.keys().next().value as string);
      entries.set(url, { expires: now() + PREVIEW_CACHE_TTL_MS, value });
      return value;
    },
  };
}

/** The page-wide preview cache. */
export const previewCache = createPreviewCache();
