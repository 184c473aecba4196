import { invoke, isInsideShell } from '@/shell';
import { fetchPreviewResource } from './fetchPreviewResource';
import { type LinkPreviewData, parseLinkPreview } from './parseLinkPreview';
import { previewUrl } from './previewUrl';

/** The preview of a page: its parsed record, with the image as a data address when it could be fetched. */
export async function loadLinkPreview(url: string): Promise<LinkPreviewData> {
  const page = await fetchPreviewResource(url, false);
  const preview = parseLinkPreview(page.content, page.url);
  if (preview.imageUrl === undefined) return preview;
  try {
    const image = await fetchPreviewResource(preview.imageUrl, true);
    return { ...preview, imageUri: `data:${image.mime};base64,${image.content}` };
  } catch {
    return preview;
  }
}

/** Opens an allowed address in the browser: the shell's opener inside the shell, a new browsing context elsewhere. */
export function openLinkPreviewURL(url: string): void {
  if (previewUrl(url) === undefined) return;
  if (isInsideShell()) {
    invoke('open_preview_link', { url }).catch(() => undefined);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** `openLinkPreviewURL` of the address's normalised form. */
export function openLinkPreview(url: string): void {
  const normalised = previewUrl(url);
  if (normalised !== undefined) openLinkPreviewURL(normalised);
}
