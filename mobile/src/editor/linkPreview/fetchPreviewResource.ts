import { bytesToBase64 } from '@/files/bytesToBase64';
import { invoke, isInsideShell } from '@/shell';
import { previewUrl } from './previewUrl';

/** A fetched page (text) or image (Base64), its media type and final address. */
export interface PreviewResource {
  content: string;
  mime: string;
  url: string;
}

/** The codes a resource fetch fails with. */
export type PreviewErrorCode = 'invalid_url' | 'request_failed' | 'unsupported_type' | 'resource_too_large';

/** A failed preview fetch; `code` is the shell's code unchanged, or the same codes outside the shell. */
export class LinkPreviewError extends Error {
  constructor(readonly code: string) {
    super(code);
    this.name = 'LinkPreviewError';
  }
}

/** How long a fetch outside the shell may take, in ms. */
export const PREVIEW_FETCH_TIMEOUT_MS = 8000;
/** Largest page body, in bytes. */
export const PREVIEW_PAGE_LIMIT = 512_000;
/** Largest image body, in bytes. */
export const PREVIEW_IMAGE_LIMIT = 2_000_000;
const imageTypes = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];

async function browserFetch(url: string, image: boolean): Promise<PreviewResource> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PREVIEW_FETCH_TIMEOUT_MS);
  try {
    const response = await fetch(url, { credentials: 'omit', signal: controller.signal });
    const finalUrl = response.url || url;
    if (response.status < 200 || response.status > 299 || previewUrl(finalUrl) === undefined) throw new LinkPreviewError('request_failed');
    const mime = (response.headers.get('content-type') ?? '').split(';')[0].toLowerCase();
    if (image ? !imageTypes.includes(mime) : !mime.includes('html')) throw new LinkPreviewError('unsupported_type');
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > (image ? PREVIEW_IMAGE_LIMIT : PREVIEW_PAGE_LIMIT)) throw new LinkPreviewError('resource_too_large');
    const content = image ? bytesToBase64(bytes) : new TextDecoder('utf-8').decode(bytes);
    return { content, mime, url: finalUrl };
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Fetches a page or an image for a preview: through the shell's `link_preview_resource` inside the shell,
 * with the browser's fetch elsewhere. Fails with a `LinkPreviewError` for a refused address or response.
 */
export async function fetchPreviewResource(url: string, image: boolean): Promise<PreviewResource> {
  if (previewUrl(url) === undefined) throw new LinkPreviewError('invalid_url');
  if (!isInsideShell()) return browserFetch(url, image);
  try {
    return await invoke<PreviewResource>('link_preview_resource', { url, image });
  } catch (error) {
    throw typeof error === 'string' ? new LinkPreviewError(error) : error;
  }
}
