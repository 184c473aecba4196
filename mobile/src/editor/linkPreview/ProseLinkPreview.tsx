import { useEffect, useState } from 'react';
import type { LinkPreviewData } from './parseLinkPreview';
import { previewUrl } from './previewUrl';
import { PREVIEW_DELAY_MS } from './useLinkPreview';

/** The Link tool's preview panel: the title and description of the address being edited, without a cache. */
export function ProseLinkPreview({ value, load, labels }: {
  value: string;
  load?: (url: string) => Promise<LinkPreviewData | null | undefined>;
  labels: { loading: string; unavailable: string };
}) {
  const url = previewUrl(value);
  const [state, setState] = useState<{ url: string; loading: boolean; data?: LinkPreviewData } | null>(null);
  useEffect(() => {
    if (url === undefined || load === undefined) return undefined;
    let live = true;
    setState({ url, loading: true });
    const timer = setTimeout(() => {
      load(url).then(
        (data) => live && setState({ url, loading: false, data: data ?? undefined }),
        () => live && setState({ url, loading: false }),
      );
    }, PREVIEW_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [url, load]);
  if (url === undefined || load === undefined) return null;
  const current = state?.url === url ? state : { url, loading: true, data: undefined };
  return (
    <aside className="tavrin-link-preview" aria-live="polite"
      style={{ height: 112, overflow: 'auto', contain: 'layout', border: '1px solid #8886', padding: 8, boxSizing: 'border-box' }}>
      {current.loading ? labels.loading : current.data !== undefined ? (
        <>
          <strong>{current.data.title}</strong>
          {current.data.description !== undefined ? <p>{current.data.description}</p> : null}
        </>
      ) : labels.unavailable}
    </aside>
  );
}
