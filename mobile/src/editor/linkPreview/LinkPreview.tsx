import { createContext, useContext, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { documentPreviewLinks } from './documentPreviewLinks';
import { openLinkPreview } from './loadLinkPreview';
import type { LinkPreviewData } from './parseLinkPreview';
import { useLinkPreview } from './useLinkPreview';

/** Stored previews by address, supplied by public document pages; elsewhere previews are fetched. */
export const PublicLinkPreviewsContext = createContext<ReadonlyMap<string, LinkPreviewData> | null>(null);

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return '';
  }
}

/** One preview card for an address; in a form it says when the preview is loading or unavailable. */
export function LinkPreview({ url, form = false }: { url: string; form?: boolean }) {
  const stored = useContext(PublicLinkPreviewsContext);
  const fetched = useLinkPreview(stored === null ? url : '');
  const { loading, data } = stored === null ? fetched : { loading: false, data: stored.get(url) };
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [brokenImage, setBrokenImage] = useState<string | null>(null);
  if (data === undefined) {
    if (!form) return null;
    return (
      <AppText aria-live="polite" className="text-sm" style={{ color: colors.onSurfaceVariant }}>
        {t(loading ? 'editor.rich.previewLoading' : 'editor.rich.previewUnavailable')}
      </AppText>
    );
  }
  const image = data.imageUri !== undefined && data.imageUri !== brokenImage ? data.imageUri : undefined;
  return (
    <button type="button" role={form ? undefined : 'link'} disabled={form} data-testid="link-preview"
      aria-label={t('editor.rich.previewOpen', { title: data.title })} onClick={() => openLinkPreview(data.url)}
      style={{ display: 'flex', width: '100%', gap: 12, padding: 0, margin: '0 0 12px', textAlign: 'left', overflow: 'hidden', cursor: form ? 'default' : 'pointer',
        border: `1px solid ${colors.outlineVariant}`, borderRadius: 12, background: colors.surfaceContainerLow, color: colors.onSurface }}>
      {image !== undefined ? (
        <img src={image} alt={t('editor.rich.previewImage', { title: data.title })} onError={() => setBrokenImage(image)}
          style={{ width: '28%', maxWidth: form ? 80 : 104, objectFit: 'cover', alignSelf: 'stretch' }} />
      ) : null}
      <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4, padding: 12 }}>
        <AppText className="text-sm" style={{ fontWeight: 700 }}>{data.title}</AppText>
        {data.description !== undefined ? (
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant, display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>
            {data.description}
          </AppText>
        ) : null}
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{hostOf(data.url)}</AppText>
      </span>
    </button>
  );
}

/** The preview cards of a Markdown body's preview links, in order. */
export function DocumentLinkPreviews({ source }: { source: string }) {
  return <>{documentPreviewLinks(source).map((url) => <LinkPreview key={url} url={url} />)}</>;
}
