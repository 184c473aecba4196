import { useEffect, useState } from 'react';
import type { LinkPreviewData } from './parseLinkPreview';
import { previewCache } from './previewCache';
import { previewUrl } from './previewUrl';

/** How long an address must stay unchanged before its preview is requested, in ms. */
export const PREVIEW_DELAY_MS = 450;

/** What `useLinkPreview` reports. */
export interface LinkPreviewState {
  url?: string;
  loading: boolean;
  data?: LinkPreviewData;
}

/** The preview of an address through the page-wide cache, requested once it has stayed unchanged for 450 ms. */
export function useLinkPreview(url: string): LinkPreviewState {
  const normalised = previewUrl(url);
  const [state, setState] = useState<LinkPreviewState>({ loading: false });
  useEffect(() => {
    if (normalised === undefined) return undefined;
    let live = true;
    setState({ url: normalised, loading: true });
    const timer = setTimeout(() => {
      void previewCache.get(normalised).then((data) => {
        if (live) setState(data === undefined ? { url: normalised, loading: false } : { url: normalised, data, loading: false });
      });
    }, PREVIEW_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [normalised]);
  if (normalised === undefined) return { loading: false };
  return state.url === normalised ? state : { url: normalised, loading: true };
}
